// The standard controls: label, static text, up-down, check box and radio
// group, each a thin shell around its Qt widget.
#include <QtGui/QFontMetrics>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>
#include <algorithm>

#include "toolkit/widgets/StdControls.h"
#include "toolkit/widgets/WidgetsInternal.h"

namespace {
// Each constructor here builds a Qt widget, passes it to AttachWidget and then sets the default
// bounds; captions are kept as std::string and converted from UTF-8 on their way to Qt. User
// clicks arrive through Qt's clicked signals and reach OnClick inside GuardedCall, after the
// control's state is up to date. The setters change that state without firing OnClick. The up-down
// shows its position through the static text's SetCaption, and the radio group rebuilds, selects
// and lays out its buttons itself.
QString ToQString(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// ---------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
  auto* label = new QLabel;
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(false);
  label->setContentsMargins(0, 0, 0, 0);
  AttachWidget(label);
  SetBounds(0, 0, 65, 13);
}

// Caption is stored first because GeometryApplied measures it to size the widget.
void TLabel::SetCaption(const std::string& value) {
  Caption = value;
  static_cast<QLabel*>(Widget())->setText(ToQString(value));
  GeometryApplied();
}

// The text colour goes through the palette; the size is worked out again because another font
// changes the caption's extent.
void TLabel::FontApplied() {
  QPalette palette = Widget()->palette();
  palette.setColor(QPalette::WindowText, ToQColor(Font.Color));
  Widget()->setPalette(palette);
  GeometryApplied();
}

// Takes the larger of text and bounds in each direction: a caption measuring 80 x 12 in bounds of
// 65 x 13 gives a widget of 80 x 13. Only the Qt widget is resized here.
void TLabel::GeometryApplied() {
  const QFontMetrics metrics(ToQFont(Font));
  const QSize text(metrics.horizontalAdvance(ToQString(Caption)), metrics.height());
  Widget()->resize(text.expandedTo(QSize(Width(), Height())));
}

// ---------------------------------------------------------------------------
// TStaticText

TStaticText::TStaticText(TComponent* AOwner) : TControl(AOwner) {
  Font.Height = 13;
  Font.Bold = true;
  auto* label = new QLabel;
  label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setLineWidth(1);
  label->setWordWrap(false);
  label->setIndent(1);
  AttachWidget(label);
  SetBounds(0, 0, 65, 17);
}

void TStaticText::SetCaption(const std::string& value) {
  FCaption = value;
  static_cast<QLabel*>(Widget())->setText(ToQString(value));
}

// ---------------------------------------------------------------------------
// TUpDown

namespace {
class UpDownWidget : public QWidget {
 public:
  UpDownWidget() {
    Up = new QToolButton(this);
    Up->setArrowType(Qt::UpArrow);
    Down = new QToolButton(this);
    Down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {Up, Down}) {
      // Holding an arrow down repeats its clicked signal, so each repeat is a full step with its
      // own OnClick.
      b->setAutoRepeat(true);
      b->setFocusPolicy(Qt::NoFocus);
      b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
  }
  QToolButton* Up;
  QToolButton* Down;

 protected:
  void resizeEvent(QResizeEvent*) override {
    // An odd height gives the extra pixel to the upper button: 25 splits into 13 and 12.
    const int upHeight = (height() + 1) / 2;
    Up->setGeometry(0, 0, width(), upHeight);
    Down->setGeometry(0, upHeight, width(), height() - upHeight);
  }
};
}  // namespace

TUpDown::TUpDown(TComponent* AOwner) : TControl(AOwner) {
  auto* view = new UpDownWidget;
  FUp = view->Up;
  FDown = view->Down;
  QObject::connect(view->Up, &QToolButton::clicked, view, [this] { Click(true); });
  QObject::connect(view->Down, &QToolButton::clicked, view, [this] { Click(false); });
  AttachWidget(view);
  SetBounds(0, 0, 17, 25);
}

QWidget* TUpDown::UpButton() const { return FUp.data(); }
QWidget* TUpDown::DownButton() const { return FDown.data(); }

// Setting the current position again writes the text at once, and also clamps it to Min and Max as
// they are now. A null value ends the association.
void TUpDown::SetAssociate(TStaticText* value) {
  FAssociate = value;
  SetPosition(FPosition);
}

void TUpDown::SetPosition(int value) {
  // Min and Max are plain fields that may be set in either order, while std::clamp needs low <=
  // high. With Min 10 and Max 0, a value of 12 becomes 10.
  const int low = std::min(Min, Max), high = std::max(Min, Max);
  FPosition = std::clamp(value, low, high);
  if (FAssociate) FAssociate->SetCaption(std::to_string(FPosition));
}

void TUpDown::Click(bool up) {
  // The position stops at its limits (no wrapping); the click is reported
  // either way, after the position and its text are updated.
  const int64_t next = int64_t(FPosition) + (up ? 1 : -1);
  // The step is added in 64 bits, so a position at INT32_MAX cannot overflow; it is brought back
  // into range before the cast to int.
  SetPosition(int(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)));
  GuardedCall(this, [this] {
    if (OnClick) OnClick(this);
  });
}

// ---------------------------------------------------------------------------
// TCheckBox

TCheckBox::TCheckBox(TComponent* AOwner) : TControl(AOwner) {
  auto* box = new QCheckBox;
  // Qt emits clicked for the user's action but not for setChecked, which keeps SetChecked silent.
  QObject::connect(box, &QCheckBox::clicked, box, [this] {
    GuardedCall(this, [this] {
      if (OnClick) OnClick(this);
    });
  });
  AttachWidget(box);
  SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetCaption(const std::string& value) {
  FCaption = value;
  static_cast<QCheckBox*>(Widget())->setText(ToQString(value));
}

// The checked state lives in the Qt widget alone; the control keeps no copy.
bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Widget())->isChecked(); }

void TCheckBox::SetChecked(bool value) { static_cast<QCheckBox*>(Widget())->setChecked(value); }

// ---------------------------------------------------------------------------
// TRadioGroup

TRadioGroup::TRadioGroup(TComponent* AOwner) : TControl(AOwner) {
  auto* group = new QGroupBox;
  AttachWidget(group);
  SetBounds(0, 0, 185, 105);
}

void TRadioGroup::SetCaption(const std::string& value) {
  FCaption = value;
  static_cast<QGroupBox*>(Widget())->setTitle(ToQString(value));
}

// Replaces all buttons but keeps the selection by index, not by text. Index 2 survives a new list
// of three items; with two items it becomes -1.
void TRadioGroup::SetItems(std::vector<std::string> value) {
  Items = std::move(value);
  for (auto& b : FButtons) delete b.data();
  FButtons.clear();
  for (size_t i = 0; i < Items.size(); ++i) {
    auto* button = new QRadioButton(ToQString(Items[i]), Widget());
    button->setAutoExclusive(false);  // the group decides, so that no item can be selected too
    const int index = int(i);
    QObject::connect(button, &QRadioButton::clicked, button,
                     [this, index] { UserSelected(index); });
    // A child added to a parent that is already visible stays hidden until it is shown.
    button->show();
    FButtons.emplace_back(button);
  }
  if (FItemIndex >= int(Items.size())) FItemIndex = -1;
  // The new buttons start unchecked, so the kept selection has to be applied to them.
  SetItemIndex(FItemIndex);
  LayoutButtons();
}

QWidget* TRadioGroup::ItemButton(int index) const {
  if (index < 0 || index >= int(FButtons.size())) return nullptr;
  return FButtons[size_t(index)].data();
}

// Sets every button, since with auto-exclusion off nothing else unchecks the previous one.
void TRadioGroup::SetItemIndex(int value) {
  if (value < -1 || value >= int(FButtons.size())) value = -1;
  FItemIndex = value;
  for (size_t i = 0; i < FButtons.size(); ++i)
    if (FButtons[i]) static_cast<QRadioButton*>(FButtons[i].data())->setChecked(int(i) == value);
}

void TRadioGroup::UserSelected(int index) {
  // Compared before SetItemIndex overwrites FItemIndex. Qt has already toggled the clicked button
  // by now, so SetItemIndex must run even when the index is unchanged.
  const bool changed = index != FItemIndex;
  SetItemIndex(index);  // a click on the selected item leaves it selected
  if (!changed) return;
  GuardedCall(this, [this] {
    if (OnClick) OnClick(this);
  });
}

void TRadioGroup::Resized() { LayoutButtons(); }
// Row heights and the top margin depend on the font's text height.
void TRadioGroup::FontApplied() { LayoutButtons(); }

void TRadioGroup::LayoutButtons() {
  // The toolkit's arrangement: one column below the caption line, the
  // remaining height shared evenly by the items.
  if (FButtons.empty()) return;
  const int textHeight = QFontMetrics(ToQFont(Font)).height();
  const int count = int(FButtons.size());
  const int room = Height() - textHeight - 5;
  const int itemHeight = std::max(room / count, 1);
  // The pixels left over by the division are split, half of them going above the first item. With
  // height 105, text height 13 and 4 items, room is 87, each item gets 21, and the remainder 3
  // adds 1 to the margin: the rows start at 15, 36, 57 and 78.
  const int topMargin = textHeight + 1 + (room % count) / 2;
  const int itemWidth = std::max(Width() - 10, 1);
  for (int i = 0; i < count; ++i)
    if (FButtons[size_t(i)])
      FButtons[size_t(i)]->setGeometry(8, i * itemHeight + topMargin, itemWidth, itemHeight);
}
