// The standard controls driven with real clicks: up-down with its static
// text, radio group, check box, label.
#include <gtest/gtest.h>

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include "support/GuiTest.h"

namespace {

// An up-down with its static text as the exerciser lays one out.
struct SpinFixture {
  explicit SpinFixture(guitest::TestForm& form, int min, int max, int position) {
    Text = form.Add<TStaticText>(136, 10, 41, 25);
    Spin = form.Add<TUpDown>(177, 10, 18, 25);
    Spin->Min = min;
    Spin->Max = max;
    Spin->SetPosition(position);
    Spin->SetAssociate(Text);
    Spin->OnClick = [this](TObject* sender) {
      EXPECT_EQ(sender, Spin);
      // The position and its text are up to date when the click is reported.
      Seen.push_back(std::to_string(Spin->Position()) + "/" + Text->Caption());
    };
  }
  void Up() { guitest::ClickWidget(Spin->UpButton()); }
  void Down() { guitest::ClickWidget(Spin->DownButton()); }
  TStaticText* Text;
  TUpDown* Spin;
  std::vector<std::string> Seen;
};

TEST(UpDown, ClicksMoveThePositionWithinItsRangeAndReportAfterTheChange) {
  guitest::TestForm form(220, 60);
  SpinFixture s(form, 1, 3, 2);
  EXPECT_EQ(s.Text->Caption(), "2");  // the associate shows the position at once
  s.Up();
  s.Up();  // at Max: the position stays, the click is still reported
  s.Down();
  s.Down();
  s.Down();
  EXPECT_EQ(s.Seen, (std::vector<std::string>{"3/3", "3/3", "2/2", "1/1", "1/1"}));
}

TEST(UpDown, SetPositionClampsAndUpdatesTheTextWithoutAClick) {
  guitest::TestForm form(220, 60);
  SpinFixture s(form, 0, 15, 0);
  s.Spin->SetPosition(99);
  EXPECT_EQ(s.Spin->Position(), 15);
  EXPECT_EQ(s.Text->Caption(), "15");
  s.Spin->SetPosition(-4);
  EXPECT_EQ(s.Spin->Position(), 0);
  EXPECT_EQ(s.Text->Caption(), "0");
  EXPECT_TRUE(s.Seen.empty());
}

TEST(UpDown, TheUpperHalfStepsUpAndTheLowerHalfDown) {
  guitest::TestForm form(220, 60);
  SpinFixture s(form, 0, 20, 10);
  QWidget* w = s.Spin->Widget();
  // Clicks at the top and at the bottom of the whole control.
  QTest::mouseClick(w->childAt(9, 2), Qt::LeftButton, {}, QPoint(5, 2));
  QTest::mouseClick(w->childAt(9, 22), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(w->childAt(9, 22), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(s.Seen, (std::vector<std::string>{"11/11", "10/10", "9/9"}));
}

TEST(StaticText, IsRightAlignedSunkenAndBold) {
  guitest::TestForm form(220, 60);
  auto* text = form.Add<TStaticText>(10, 10, 49, 20);
  text->SetCaption("15");
  auto* label = qobject_cast<QLabel*>(text->Widget());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("15"));
  EXPECT_TRUE(label->alignment() & Qt::AlignRight);
  EXPECT_EQ(label->frameShadow(), QFrame::Sunken);
  EXPECT_TRUE(label->font().bold());
  EXPECT_EQ(label->font().pixelSize(), 13);
  // The digits are drawn at the right end: no ink in the left half.
  const QImage shown = guitest::Grab(text);
  int leftInk = 0, rightInk = 0;
  for (int y = 3; y < shown.height() - 3; ++y)
    for (int x = 3; x < shown.width() - 3; ++x)
      if (qGray(shown.pixel(x, y)) < 100) ++(x < shown.width() / 2 ? leftInk : rightInk);
  EXPECT_EQ(leftInk, 0);
  EXPECT_GT(rightInk, 10);
}

TEST(RadioGroup, AClickOnAnotherItemSelectsItAndThenReportsIt) {
  guitest::TestForm form(220, 120);
  auto* group = form.Add<TRadioGroup>(208, 0, 81, 65);
  group->SetCaption("fillsize");
  group->SetItems({"8   pix", "24 pix"});
  group->SetItemIndex(0);
  std::vector<int> seen;
  group->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, group);
    seen.push_back(group->ItemIndex());
  };
  guitest::ClickWidget(group->ItemButton(1), QPoint(6, 10));
  guitest::ClickWidget(group->ItemButton(1), QPoint(6, 10));  // already selected: nothing
  guitest::ClickWidget(group->ItemButton(0), QPoint(6, 10));
  EXPECT_EQ(seen, (std::vector<int>{1, 0}));
  EXPECT_EQ(group->ItemIndex(), 0);
}

TEST(RadioGroup, SetItemIndexSelectsWithoutAClickAndOutOfRangeSelectsNothing) {
  guitest::TestForm form(220, 120);
  auto* group = form.Add<TRadioGroup>(0, 0, 81, 65);
  group->SetItems({"full source", "full dest"});
  int clicks = 0;
  group->OnClick = [&](TObject*) { ++clicks; };
  group->SetItemIndex(1);
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_TRUE(qobject_cast<QAbstractButton*>(group->ItemButton(1))->isChecked());
  group->SetItemIndex(5);
  EXPECT_EQ(group->ItemIndex(), -1);
  EXPECT_FALSE(qobject_cast<QAbstractButton*>(group->ItemButton(1))->isChecked());
  EXPECT_EQ(clicks, 0);
  // The items share the room below the caption, one under the other.
  EXPECT_LT(group->ItemButton(0)->geometry().bottom(), group->ItemButton(1)->geometry().top());
  EXPECT_LE(group->ItemButton(1)->geometry().bottom(), 65);
}

TEST(CheckBox, AClickTogglesAndThenReportsSetCheckedDoesNotReport) {
  guitest::TestForm form(220, 60);
  auto* box = form.Add<TCheckBox>(96, 10, 65, 17);
  box->SetCaption("brush");
  box->SetChecked(true);
  std::vector<bool> seen;
  box->OnClick = [&](TObject*) { seen.push_back(box->Checked()); };
  guitest::ClickWidget(box->Widget(), QPoint(6, 8));
  guitest::ClickWidget(box->Widget(), QPoint(6, 8));
  box->SetChecked(false);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_FALSE(box->Checked());
}

TEST(Label, KeepsItsBoundsButShowsItsWholeCaption) {
  guitest::TestForm form(220, 60);
  auto* label = form.Add<TLabel>(16, 72, 20, 13);
  label->SetCaption(" penlevel");
  EXPECT_EQ(label->Caption, " penlevel");
  EXPECT_EQ(label->BoundsRect(), Rect(16, 72, 36, 85));
  auto* q = qobject_cast<QLabel*>(label->Widget());
  EXPECT_EQ(q->text(), QStringLiteral(" penlevel"));
  EXPECT_EQ(q->font().pixelSize(), 11);
  const QFontMetrics metrics(q->font());
  EXPECT_EQ(q->geometry(),
            QRect(16, 72, metrics.horizontalAdvance(q->text()), std::max(13, metrics.height())));
  label->SetBounds(16, 72, 200, 20);  // larger than the text: the bounds as given
  EXPECT_EQ(q->geometry(), QRect(16, 72, 200, 20));
}

}  // namespace
