// TKwoArrayBtn: geometry, property clamps, the hit test with its insensitive
// bevels, radio pressing, ReleaseBtn, the painting of every status in both
// shapes, and the events — all through real Qt mouse events on the
// offscreen platform.
#include <optional>

#include "ComponentsFixture.h"
#include "components/kwo7components.h"

namespace {

constexpr TColor kBackground = 0x00FF00;  // the control's Color, unlike every button colour
// The value is 48, one past the highest button number, and several tests pass it on purpose as the
// border case.
constexpr uint8_t NoBtn = TKwoArrayBtn::NoBtn;

// These words go into Log and are compared with literal strings in the tests, so a change here
// needs the same change there. The "?" stands for a value outside the four.
std::string StatusName(TBtnStatus s) {
  switch (s) {
    case TBtnStatus::stHidden: return "hidden";
    case TBtnStatus::stFlat: return "flat";
    case TBtnStatus::stDown: return "down";
    case TBtnStatus::stHI: return "hi";
  }
  return "?";
}

std::string ButtonName(TMouseButton b) {
  return b == TMouseButton::mbLeft ? "left" : b == TMouseButton::mbRight ? "right" : "middle";
}

// Legend of the button colours in screen images.
std::string Picture(TKwoArrayBtn* c) {
  return AsciiPicture(c->ScreenImage(), 0, 0, c->Width(), c->Height(),
                      {{Word(KwoBtnColors.FaceColor), 'c'},
                       {Word(KwoBtnColors.DownFaceColor), 'd'},
                       {Word(KwoBtnColors.FrameColor), 'F'},
                       {Word(KwoBtnColors.LightColor), 'L'},
                       {Word(KwoBtnColors.DarkColor), 'D'},
                       {Word(kBackground), '.'}});
}

// Events are checked as text: each handler appends a line to Log, and most tests compare the whole
// list. That fixes the order of the events and also rules out extra ones. Tests clear Log after
// their set-up, so that the list holds the step in question alone.
class ArrayBtnTest : public ComponentsTest {
 protected:
  // A control on the form at (5, 20) whose events write into Log.
  TKwoArrayBtn* AddControl(const std::function<void(TKwoArrayBtn*)>& configure = {}) {
    auto* c = new TKwoArrayBtn(Form->get());
    c->SetColor(kBackground);
    // The properties are set before the handlers are attached, so paints they may cause do not
    // reach Log.
    if (configure) configure(c);
    c->onBtnChange = [this](TObject* sender, uint8_t nr, TBtnStatus s, TMouseButton b) {
      EXPECT_EQ(sender, Control);
      Log.push_back("change " + std::to_string(nr) + " " + StatusName(s) + " " + ButtonName(b));
    };
    c->onBtnPaint = [this](TObject* sender, uint8_t nr, TBtnStatus s) {
      EXPECT_EQ(sender, Control);
      Log.push_back("paint " + std::to_string(nr) + " " + StatusName(s));
    };
    c->OnEnter = [this](TObject*) { Log.push_back("enter"); };
    c->OnLeave = [this](TObject*) { Log.push_back("leave"); };
    // The handlers compare their sender with Control when an event fires, so it has to be set
    // before Place shows the control. Log is cleared last to drop what the first showing wrote.
    Control = c;
    Form->Place(c, 5, 20);
    Log.clear();
    return c;
  }

  // The exerciser's tool bar: ten buttons of 75 x 45 in one row.
  TKwoArrayBtn* AddToolBar() {
    return AddControl([](TKwoArrayBtn* c) {
      c->SetColumns(10);
      c->SetRows(1);
      c->SetBtnWidth(75);
      c->SetBtnHeight(45);
      c->SetBtnSpacing(5);
      c->SetBorder(5);
      c->SetBtnShape(TBtnShape::bs3D);
      c->SetBtnEdge(1);
    });
  }

  // Centre of button n of the control.
  QPoint Centre(int n) const {
    // Coordinates are relative to the control, and Right and Bottom lie just outside the button.
    // Button 0 of the tool bar, Rect(5, 5, 80, 50), gives (42, 27) after integer division.
    const TRect r = Control->GetBtnRect(n);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  void Hover(int n) { guitest::MouseMove(Control, Centre(n).x(), Centre(n).y()); }
  // Moves there first, so the button is hot already when the press comes. Tests that need a press
  // without a move call MousePress themselves.
  void Press(int n, Qt::MouseButton b = Qt::LeftButton) {
    Hover(n);
    guitest::MousePress(Control, Centre(n).x(), Centre(n).y(), b);
  }
  void Click(int n, Qt::MouseButton b = Qt::LeftButton) {
    Press(n, b);
    guitest::MouseRelease(Control, Centre(n).x(), Centre(n).y(), b);
  }
  TColor Pixel(int x, int y) const { return guitest::ScreenPixel(Control, x, y); }
  // The outermost top-left bevel pixel of button n: lit when highlighted,
  // dark when down, grey when up.
  TColor BevelOf(int n) const {
    // Meant for the 3D shape. In the flat shape this pixel lies outside the rounded corner and
    // shows the background.
    const TRect r = Control->GetBtnRect(n);
    return Pixel(r.Left, r.Top);
  }
  std::vector<TBtnStatus> Statuses() const {
    std::vector<TBtnStatus> out;
    for (int n = 0; n < Control->Rows() * Control->Columns(); ++n)
      out.push_back(Control->GetBtnStatus(n));
    return out;
  }

  TKwoArrayBtn* Control = nullptr;
};

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------- geometry

TEST_F(ArrayBtnTest, NewControlIs105x85WithFourUpButtons) {
  auto* c = AddControl();
  // Two buttons, one gap and the border on both sides: 2 x 40 + 5 + 2 x 10 = 105, and in height 2
  // x 30 + 5 + 2 x 10 = 85.
  EXPECT_EQ(c->Width(), 105);
  EXPECT_EQ(c->Height(), 85);
  EXPECT_EQ(c->Rows(), 2);
  EXPECT_EQ(c->Columns(), 2);
  EXPECT_EQ(c->BtnWidth(), 40);
  EXPECT_EQ(c->BtnHeight(), 30);
  EXPECT_EQ(c->BtnSpacing(), 5);
  EXPECT_EQ(c->Border(), 10);
  EXPECT_EQ(c->BtnEdge(), 1);
  EXPECT_EQ(c->BtnShape(), TBtnShape::bs3D);
  EXPECT_EQ(c->HotBtn(), NoBtn);
  // Runs up to and including 48, so NoBtn is asked for as well and must read as hidden without
  // raising.
  for (int n = 0; n <= 48; ++n) {
    EXPECT_EQ(c->GetBtnStatus(n), n < 4 ? TBtnStatus::stFlat : TBtnStatus::stHidden) << n;
    // Every live button latches and all form group 0.
    EXPECT_EQ(c->GetBtnMode(n), n < 4 ? 1 : 0) << n;
    EXPECT_EQ(c->GetBtnGroup(n), 0) << n;
  }
}

TEST_F(ArrayBtnTest, ToolBarIs805x55WithButtonsNumberedRowByRow) {
  auto* c = AddToolBar();
  EXPECT_EQ(c->Width(), 805);
  EXPECT_EQ(c->Height(), 55);
  struct Case {
    int nr;
    TRect rect;
  };
  // With ten columns, button n is in row n / 10 and column n % 10, and the step is 80 across and
  // 50 down. 10 is row 1, column 0, at (5, 55). 255 is row 25, column 5, at (5 + 5 x 80, 5 + 25 x
  // 50) = (405, 1255).
  for (const Case& k :
       {Case{0, Rect(5, 5, 80, 50)}, Case{3, Rect(245, 5, 320, 50)}, Case{9, Rect(725, 5, 800, 50)},
        // Numbers beyond the grid lie beyond its last row.
        Case{10, Rect(5, 55, 80, 100)}, Case{255, Rect(405, 1255, 480, 1300)}}) {
    TRect r;
    c->GetBtnRect(k.nr, r);
    EXPECT_EQ(r, k.rect) << k.nr;
  }
  // 255 is the last number that fits a byte. 256 must raise and not wrap round to button 0.
  EXPECT_THROW(c->GetBtnRect(256), ERangeError);
  // Two rows of three: button 4 is in row 1, column 1.
  c->SetColumns(3);
  c->SetRows(2);
  EXPECT_EQ(c->GetBtnRect(4), Rect(85, 55, 160, 100));
  // The last column has no gap after it, so one spacing comes off, and the border of 5 counts on
  // both sides. The result is 245 x 105.
  EXPECT_EQ(c->Width(), 3 * 80 - 5 + 10);
  EXPECT_EQ(c->Height(), 2 * 50 - 5 + 10);
}

// ---------------------------------------------------------------- clamps

TEST_F(ArrayBtnTest, RowsTimesColumnsStaysAtMost48) {
  struct Case {
    int rows, columns;  // before
    bool setColumns;
    int value;
    int wantRows, wantColumns;
  };
  // The new value is brought into 1 to 48 first. If the product is then above 48, the other
  // property drops to 1 and not to the largest count that would fit: 5 rows with 10 columns make
  // 50, so Rows becomes 1 although 4 would do.
  const Case cases[] = {
      {5, 1, true, 10, 1, 10},   // 50 buttons: Rows gives way
      {1, 10, false, 0, 1, 10},  // 0 becomes 1
      {2, 2, false, 60, 48, 1},  // 60 becomes 48, Columns gives way
      {1, 1, false, 60, 48, 1},  // Columns is 1 already
      {2, 2, true, 0, 2, 1},    {2, 2, true, 49, 1, 48}, {6, 2, true, 8, 6, 8},  // exactly 48 stays
      {7, 2, true, 7, 1, 7},                                                     // 49
  };
  auto* c = AddControl();
  for (const Case& k : cases) {
    // With one column, a row count up to 48 is taken as it is, so this and the two calls after it
    // give the start grid whatever the last case left.
    c->SetColumns(1);
    c->SetRows(k.rows);
    c->SetColumns(k.columns);
    // Packs the pair into one number, 5 rows and 1 column as 501, so that one assertion covers
    // both. Columns stays below 100, so two pairs cannot look alike.
    ASSERT_EQ(c->Rows() * 100 + c->Columns(), k.rows * 100 + k.columns);
    if (k.setColumns)
      c->SetColumns(k.value);
    else
      c->SetRows(k.value);
    EXPECT_EQ(c->Rows(), k.wantRows) << (k.setColumns ? "Columns " : "Rows ") << k.value;
    EXPECT_EQ(c->Columns(), k.wantColumns) << (k.setColumns ? "Columns " : "Rows ") << k.value;
    const int count = c->Rows() * c->Columns();
    // The last live button and the first hidden one mark the end of the grid. With 48 buttons the
    // second is number 48, which is still a valid argument.
    EXPECT_EQ(c->GetBtnStatus(count - 1), TBtnStatus::stFlat);
    EXPECT_EQ(c->GetBtnStatus(count), TBtnStatus::stHidden);
  }
}

TEST_F(ArrayBtnTest, SizePropertiesClampAndValuesBeyondAByteRaiseRangeErrors) {
  auto* c = AddControl();
  struct Case {
    // Pointers to member functions let one loop drive all these properties. value is what gets
    // set, and want is what must be read back after clamping.
    void (TKwoArrayBtn::*set)(int);
    int (TKwoArrayBtn::*get)() const;
    int value, want;
  };
  const Case cases[] = {
      {&TKwoArrayBtn::SetBtnEdge, &TKwoArrayBtn::BtnEdge, 0, 1},
      {&TKwoArrayBtn::SetBtnEdge, &TKwoArrayBtn::BtnEdge, 5, 2},
      {&TKwoArrayBtn::SetBtnEdge, &TKwoArrayBtn::BtnEdge, 2, 2},
      {&TKwoArrayBtn::SetBtnWidth, &TKwoArrayBtn::BtnWidth, 3, 10},
      {&TKwoArrayBtn::SetBtnWidth, &TKwoArrayBtn::BtnWidth, 255, 255},
      {&TKwoArrayBtn::SetBtnHeight, &TKwoArrayBtn::BtnHeight, 9, 10},
      {&TKwoArrayBtn::SetBtnHeight, &TKwoArrayBtn::BtnHeight, 11, 11},
      {&TKwoArrayBtn::SetBtnSpacing, &TKwoArrayBtn::BtnSpacing, 0, 0},
      {&TKwoArrayBtn::SetBorder, &TKwoArrayBtn::Border, 255, 255},
  };
  // The last value set for each property stays in force, and the size check after the loop builds
  // on it: width 255, height 11, spacing 0 and border 255 in a 2 x 2 grid.
  for (const Case& k : cases) {
    (c->*k.set)(k.value);
    EXPECT_EQ((c->*k.get)(), k.want) << k.value;
    // Not a byte: raises and leaves the property as it was.
    EXPECT_THROW((c->*k.set)(256), ERangeError);
    // A clamp would turn -1 into the smallest value, so the exception shows that the byte range is
    // checked before any clamping.
    EXPECT_THROW((c->*k.set)(-1), ERangeError);
    EXPECT_EQ((c->*k.get)(), k.want);
  }
  // The size follows: 2 x (255 + 0) - 0 + 2 x 255.
  EXPECT_EQ(c->Width(), 1020);
  EXPECT_EQ(c->Height(), 2 * 11 + 2 * 255);
  // 60 rows are clamped to 48 in the test above, but 300 does not fit a byte and raises.
  EXPECT_THROW(c->SetRows(300), ERangeError);
  EXPECT_THROW(c->SetColumns(-5), ERangeError);
}

TEST_F(ArrayBtnTest, ChangingTheGridPopsEveryButtonUpWithoutEventsAndShowsIt) {
  auto* c = AddToolBar();
  Click(2);
  ASSERT_EQ(c->GetBtnStatus(2), TBtnStatus::stDown);
  Log.clear();
  // The same number of columns: the size stays, the picture must follow all the same.
  c->SetColumns(10);
  // Lets a pending repaint run before the pixels are read.
  guitest::ProcessEvents();
  EXPECT_EQ(c->GetBtnStatus(2), TBtnStatus::stFlat);
  // The pointer still rests on button 2 after the click, yet the button must come up plain,
  // neither dark nor lit.
  EXPECT_EQ(BevelOf(2), KwoBtnColors.FrameColor);
  EXPECT_EQ(Pixel(Centre(2).x(), Centre(2).y()), KwoBtnColors.FaceColor);
  // rfind with position 0 can match at the start only, so this asks that no entry begins with
  // "change". Paint entries are allowed.
  for (const std::string& e : Log) EXPECT_EQ(e.rfind("change", 0), std::string::npos) << e;
}

// ---------------------------------------------------------------- hit test

TEST_F(ArrayBtnTest, HitTestLeavesOutBevelsSpacingAndBorder) {
  struct Case {
    int x, y;
    uint8_t hot;
    const char* where;
  };
  // Button 0 covers (5, 5) .. (79, 49); its sensitive part is local
  // columns 2..73 and rows 2..43.
  const Case cases[] = {
      {7, 7, 0, "first sensitive pixel"}, {78, 48, 0, "last sensitive pixel"},
      {5, 20, NoBtn, "left bevel"},       {6, 20, NoBtn, "just inside the left bevel"},
      {20, 5, NoBtn, "top bevel"},        {20, 6, NoBtn, "just inside the top bevel"},
      {79, 20, NoBtn, "right bevel"},     {20, 49, NoBtn, "bottom bevel"},
      {82, 20, NoBtn, "spacing"},         {87, 20, 1, "button 1"},
      {248, 30, 3, "button 3"},           {3, 20, NoBtn, "left border"},
      {20, 2, NoBtn, "top border"},       {20, 52, NoBtn, "bottom border"},
  };
  auto* c = AddToolBar();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.where);
    // Each case starts from a highlighted button 0, so that losing the highlight, keeping it and
    // handing it on can be told apart.
    Hover(0);
    ASSERT_EQ(c->HotBtn(), 0);
    ASSERT_EQ(c->Cursor(), TCursor::crHandPoint);
    ASSERT_EQ(BevelOf(0), KwoBtnColors.LightColor);
    Log.clear();
    guitest::MouseMove(c, k.x, k.y);
    EXPECT_EQ(c->HotBtn(), k.hot);
    EXPECT_EQ(c->Cursor(), k.hot == NoBtn ? TCursor::crArrow : TCursor::crHandPoint);
    if (k.hot == NoBtn) {
      EXPECT_EQ(Log, Strings{"paint 0 flat"});
      EXPECT_EQ(BevelOf(0), KwoBtnColors.FrameColor);
      EXPECT_EQ(c->Widget()->cursor().shape(), Qt::ArrowCursor);
    } else if (k.hot == 0) {
      EXPECT_EQ(Log, Strings{});
    } else {
      // The old button is painted flat before the new one lights up, so two are not highlighted at
      // once.
      EXPECT_EQ(Log, (Strings{"paint 0 flat", "paint " + std::to_string(k.hot) + " hi"}));
      EXPECT_EQ(BevelOf(k.hot), KwoBtnColors.LightColor);
      EXPECT_EQ(c->Widget()->cursor().shape(), Qt::PointingHandCursor);
    }
    // Takes the pointer off the control, so that the next case enters it afresh.
    MovePointerOntoForm(400, 5);
  }
}

TEST_F(ArrayBtnTest, HotTrackingGoesOnWhileAButtonIsHeldAndNeverRepaintsADownButton) {
  auto* c = AddToolBar();
  Press(2);
  Log.clear();
  // Still held: a drag to button 4 highlights it.
  guitest::MouseMove(c, Centre(4).x(), Centre(4).y());
  // Button 2 loses the pointer here but gets no "paint 2 flat": it is down and has no highlight to
  // remove.
  EXPECT_EQ(Log, Strings{"paint 4 hi"});
  guitest::MouseRelease(c, Centre(4).x(), Centre(4).y());
  // Over button 3 and back onto the pressed button: only the up buttons
  // are repainted.
  Log.clear();
  Hover(3);
  Hover(2);
  EXPECT_EQ(Log, (Strings{"paint 4 flat", "paint 3 hi", "paint 3 flat"}));
  // Button 2 is hot again although nothing was painted for it. The hot button and the cursor
  // follow the pointer, while the look of a down button does not.
  EXPECT_EQ(c->HotBtn(), 2);
  EXPECT_EQ(c->Cursor(), TCursor::crHandPoint);
  EXPECT_EQ(BevelOf(2), KwoBtnColors.DarkColor);
  Log.clear();
  guitest::MouseMove(c, 82, 20);
  EXPECT_EQ(Log, Strings{});
  EXPECT_EQ(c->HotBtn(), NoBtn);
}

// ---------------------------------------------------------------- pressing

TEST_F(ArrayBtnTest, APressActsOnTheButtonUnderThePointerWithNoMoveBeforeIt) {
  auto* c = AddToolBar();
  // The last move found no button, but the press lands on one.
  guitest::MouseMove(c, 3, 20);
  Log.clear();
  guitest::MousePress(c, Centre(1).x(), Centre(1).y());
  guitest::MouseRelease(c, Centre(1).x(), Centre(1).y());
  // The press does its own hit test, so the button first becomes hot and is lit, then goes down.
  // If it relied on the last move, this press would be lost.
  EXPECT_EQ(Log, (Strings{"paint 1 hi", "paint 1 down", "change 1 down left"}));
  EXPECT_EQ(c->GetBtnStatus(1), TBtnStatus::stDown);
  EXPECT_EQ(c->Widget()->cursor().shape(), Qt::PointingHandCursor);
  // A full repaint forgets the hot button; the pointer has not moved since.
  Hover(6);
  // The repaint clears the hot button and no move follows, so the press has to find button 6 by
  // itself again.
  c->Repaint();
  ASSERT_EQ(c->HotBtn(), TKwoArrayBtn::NoBtn);
  Log.clear();
  guitest::MousePress(c, Centre(6).x(), Centre(6).y());
  EXPECT_EQ(Log, (Strings{"paint 6 hi", "paint 6 down", "paint 1 flat", "change 6 down left"}));
}

TEST_F(ArrayBtnTest, PressingPopsTheOtherButtonUpSilentlyThenReportsThePressedOne) {
  auto* c = AddToolBar();
  Click(2);
  EXPECT_EQ(Log, (Strings{"enter", "paint 2 hi", "paint 2 down", "change 2 down left"}));
  Hover(5);
  Log.clear();
  guitest::MousePress(c, Centre(5).x(), Centre(5).y());
  // No "paint 5 hi" here, since Hover did that before Log was cleared. The change event comes
  // last, when button 5 is down and button 2 is up again, so a handler finds the grid in its final
  // state. Button 2 gets a paint event but no change event of its own.
  EXPECT_EQ(Log, (Strings{"paint 5 down", "paint 2 flat", "change 5 down left"}));
  guitest::MouseRelease(c, Centre(5).x(), Centre(5).y());
  EXPECT_EQ(c->GetBtnStatus(2), TBtnStatus::stFlat);
  EXPECT_EQ(c->GetBtnStatus(5), TBtnStatus::stDown);
  EXPECT_EQ(Pixel(Centre(2).x(), Centre(2).y()), KwoBtnColors.FaceColor);
  EXPECT_EQ(Pixel(Centre(5).x(), Centre(5).y()), KwoBtnColors.DownFaceColor);
  // Any mouse button presses, and the event names it.
  Log.clear();
  Click(7, Qt::RightButton);
  EXPECT_EQ(Log, (Strings{"paint 7 hi", "paint 7 down", "paint 5 flat", "change 7 down right"}));
}

TEST_F(ArrayBtnTest, PressesAndReleasesThatChangeNothing) {
  auto* c = AddToolBar();
  // A mouse-up on a new control that had no mouse-down.
  guitest::MouseRelease(c, Centre(1).x(), Centre(1).y());
  EXPECT_EQ(Log, Strings{});
  // A press over the border: no hot button.
  guitest::MouseMove(c, 3, 20);
  EXPECT_EQ(Log, Strings{"enter"});
  Log.clear();
  guitest::MousePress(c, 3, 20);
  guitest::MouseRelease(c, 3, 20);
  EXPECT_EQ(Log, Strings{});
  EXPECT_EQ(Statuses(), std::vector<TBtnStatus>(10, TBtnStatus::stFlat));
  // A press on a button that is down already, and the mouse-up after it.
  Click(4);
  Log.clear();
  guitest::MousePress(c, Centre(4).x(), Centre(4).y());
  guitest::MouseRelease(c, Centre(4).x(), Centre(4).y());
  // A second press does not toggle. The button stays down until another one is pressed, the grid
  // is set again or ReleaseBtn is called.
  EXPECT_EQ(Log, Strings{});
  EXPECT_EQ(c->GetBtnStatus(4), TBtnStatus::stDown);
}

TEST_F(ArrayBtnTest, APressOnADownButtonIsToldThroughItsOwnEventAndChangesNothing) {
  auto* c = AddToolBar();
  // Set here because AddControl leaves this event empty. The test above covers a repeated press
  // with no handler attached.
  c->onBtnRepress = [this](TObject* sender, uint8_t nr, TBtnStatus s, TMouseButton b) {
    EXPECT_EQ(sender, Control);
    Log.push_back("repress " + std::to_string(nr) + " " + StatusName(s) + " " + ButtonName(b));
  };
  Click(4);
  EXPECT_EQ(Log, (Strings{"enter", "paint 4 hi", "paint 4 down", "change 4 down left"}))
      << "a press on an up button is no repress";
  // The picture is compared as well as Log, to catch pixels that change without a paint event.
  const std::string before = Picture(c);
  Log.clear();
  guitest::MousePress(c, Centre(4).x(), Centre(4).y(), Qt::RightButton);
  guitest::MouseRelease(c, Centre(4).x(), Centre(4).y(), Qt::RightButton);
  // The event names the mouse button of this press, right, and not the left one that put the
  // button down.
  EXPECT_EQ(Log, Strings{"repress 4 down right"});
  EXPECT_EQ(Statuses()[4], TBtnStatus::stDown);
  EXPECT_EQ(Picture(c), before) << "nothing repainted";
  // Over the border no button is pressed, down or not.
  Log.clear();
  guitest::MouseMove(c, 3, 20);
  guitest::MousePress(c, 3, 20);
  EXPECT_EQ(Log, Strings{});
}

TEST_F(ArrayBtnTest,
       ReleaseBtnUnderThePointerPaintsItUpAndHighlightsOnlyAfterLeavingAndComingBack) {
  auto* c = AddToolBar();
  Click(3);
  Log.clear();
  c->ReleaseBtn(3);
  // Painted flat and not highlighted, although the pointer is over it. There is no change event
  // either, so code that calls ReleaseBtn gets no report back through that handler.
  EXPECT_EQ(Log, Strings{"paint 3 flat"});
  EXPECT_EQ(c->GetBtnStatus(3), TBtnStatus::stFlat);
  EXPECT_EQ(BevelOf(3), KwoBtnColors.FrameColor);
  // Moving within the button shows no highlight.
  guitest::MouseMove(c, Centre(3).x() + 4, Centre(3).y() + 2);
  // The button still counts as hot, so a move within it is no change and paints nothing.
  EXPECT_EQ(Log, Strings{"paint 3 flat"});
  EXPECT_EQ(BevelOf(3), KwoBtnColors.FrameColor);
  // Into the spacing and back.
  guitest::MouseMove(c, 322, 20);
  Hover(3);
  // The first entry is the one from ReleaseBtn. The second comes from leaving the button at x =
  // 322, in the gap between 320 and 325. Coming back then finds a new hot button and lights it.
  EXPECT_EQ(Log, (Strings{"paint 3 flat", "paint 3 flat", "paint 3 hi"}));
  EXPECT_EQ(BevelOf(3), KwoBtnColors.LightColor);
}

TEST_F(ArrayBtnTest, ReleaseBtnIgnoresUpButtonsAndRejectsNumbersAbove48) {
  auto* c = AddToolBar();
  Click(6);
  Log.clear();
  c->ReleaseBtn(1);   // up
  c->ReleaseBtn(20);  // beyond the grid
  c->ReleaseBtn(48);  // NoBtn
  EXPECT_EQ(Log, Strings{});
  // 48 is accepted and ignored, while 49 and -1 raise. GetBtnStatus has the same upper limit,
  // whereas GetBtnRect takes numbers up to 255.
  EXPECT_THROW(c->ReleaseBtn(49), ERangeError);
  EXPECT_THROW(c->ReleaseBtn(-1), ERangeError);
  EXPECT_THROW(c->GetBtnStatus(49), ERangeError);
  EXPECT_EQ(c->GetBtnStatus(6), TBtnStatus::stDown);
  EXPECT_EQ(Log, Strings{});
}

// ---------------------------------------------------------------- enter and leave

TEST_F(ArrayBtnTest, EnterOnlyReportsAndLeaveClearsTheHotButtonFirst) {
  auto* c = AddToolBar();
  Hover(1);
  EXPECT_EQ(Log, (Strings{"enter", "paint 1 hi"}));
  Log.clear();
  MovePointerOntoForm(400, 5);
  // The highlight goes before the leave event is sent, so a handler for it finds no lit button.
  EXPECT_EQ(Log, (Strings{"paint 1 flat", "leave"}));
  EXPECT_EQ(c->HotBtn(), NoBtn);
  EXPECT_EQ(c->Cursor(), TCursor::crHandPoint);  // the leave does not change it
  // A pressed hot button is left as it is.
  Click(2);
  Log.clear();
  MovePointerOntoForm(400, 5);
  EXPECT_EQ(Log, (Strings{"leave"}));
  EXPECT_EQ(BevelOf(2), KwoBtnColors.DarkColor);
}

// ---------------------------------------------------------------- painting

TEST_F(ArrayBtnTest, PaintingReportsEveryLiveButtonWithTheFaceColourAsBrush) {
  auto* c = AddControl([](TKwoArrayBtn* c) {
    c->SetColumns(3);
    c->SetRows(2);
  });
  std::vector<TColor> brushes;
  // A copy of the handler from AddControl, taken before it is replaced. The new handler adds its
  // checks and then passes the event on, so that Log is still written.
  auto report = c->onBtnPaint;
  c->onBtnPaint = [&, report](TObject* s, uint8_t nr, TBtnStatus st) {
    // The brush must be ready when the event fires, so a handler can fill in the button's own face
    // colour without setting it first.
    EXPECT_EQ(c->Canvas().Brush.Style, TBrushStyle::bsSolid);
    brushes.push_back(c->Canvas().Brush.Color);
    report(s, nr, st);
  };
  // Puts one button down, so that one of the six brushes recorded below has to differ from the
  // others.
  Click(4);
  Log.clear();
  brushes.clear();
  c->Repaint();
  const Strings all{"paint 0 flat", "paint 1 flat", "paint 2 flat",
                    "paint 3 flat", "paint 4 down", "paint 5 flat"};
  EXPECT_EQ(Log, all);
  const TColor f = KwoBtnColors.FaceColor, d = KwoBtnColors.DownFaceColor;
  EXPECT_EQ(brushes, (std::vector<TColor>{f, f, f, f, d, f}));
  // A full repaint forgets the highlight until the pointer moves.
  EXPECT_EQ(c->HotBtn(), NoBtn);
  // Repainting all buttons at once after a bevel change: the same six, no hidden one.
  Log.clear();
  c->SetBtnEdge(2);
  // No events are processed in between: a bevel change paints the live buttons within the call,
  // unlike a shape change, which waits.
  EXPECT_EQ(Log, all);
  // One pixel in from the corner, so it has the frame colour because the bevel is now two pixels
  // wide. With a bevel of one it would belong to the face.
  EXPECT_EQ(Pixel(c->GetBtnRect(0).Left + 1, c->GetBtnRect(0).Top + 1), KwoBtnColors.FrameColor);
}

// The buttons are small enough to write the whole control out as text. With a border of 1, button
// 0 covers columns 1 to 10, the gap is 11 and 12, and button 1 covers 13 to 22.
class ArrayBtnPictureTest : public ArrayBtnTest {
 protected:
  // Two 10 x 10 buttons with a double bevel, 2 pixels apart.
  TKwoArrayBtn* AddSmallBar(TBtnShape shape, int border = 1) {
    return AddControl([&](TKwoArrayBtn* c) {
      c->SetColumns(2);
      c->SetRows(1);
      c->SetBtnWidth(10);
      c->SetBtnHeight(10);
      c->SetBtnSpacing(2);
      c->SetBorder(border);
      c->SetBtnEdge(2);
      c->SetBtnShape(shape);
    });
  }
};

TEST_F(ArrayBtnPictureTest, BevelsOfEveryStatus) {
  auto* c = AddSmallBar(TBtnShape::bs3D);
  // 2 x 10 + 2 + 2 x 1 = 24, and 10 + 2 x 1 = 12 in height. The pictures below have this size.
  ASSERT_EQ(c->Width(), 24);
  ASSERT_EQ(c->Height(), 12);
  // Up: a grey frame; the control frame is lit top and left.
  EXPECT_EQ(Picture(c), Rows({
                            "LLLLLLLLLLLLLLLLLLLLLLLL",
                            "LFFFFFFFFFF..FFFFFFFFFFF",
                            "LFFFFFFFFFF..FFFFFFFFFFF",
                            "LFFccccccFF..FFccccccFFF",
                            "LFFccccccFF..FFccccccFFF",
                            "LFFccccccFF..FFccccccFFF",
                            "LFFccccccFF..FFccccccFFF",
                            "LFFccccccFF..FFccccccFFF",
                            "LFFccccccFF..FFccccccFFF",
                            "LFFFFFFFFFF..FFFFFFFFFFF",
                            "LFFFFFFFFFF..FFFFFFFFFFF",
                            "FFFFFFFFFFFFFFFFFFFFFFFF",
                        }));
  // Button 1 down (sunken), then button 0 highlighted (raised).
  guitest::MouseMove(c, 18, 6);
  // x = 18 is local column 5 of button 1. The button stays down after the release, so the move
  // that follows can light button 0 beside it.
  guitest::MousePress(c, 18, 6);
  guitest::MouseRelease(c, 18, 6);
  guitest::MouseMove(c, 6, 6);
  // Raised and sunken are the same drawing with light and dark swapped. The corners are stepped:
  // in the outer ring the top colour runs the full width of the button, and in the row below it
  // stops one pixel short.
  EXPECT_EQ(Picture(c), Rows({
                            "LLLLLLLLLLLLLLLLLLLLLLLL",
                            "LLLLLLLLLLL..DDDDDDDDDDF",
                            "LLLLLLLLLLD..DDDDDDDDDLF",
                            "LLLccccccDD..DDddddddLLF",
                            "LLLccccccDD..DDddddddLLF",
                            "LLLccccccDD..DDddddddLLF",
                            "LLLccccccDD..DDddddddLLF",
                            "LLLccccccDD..DDddddddLLF",
                            "LLLccccccDD..DDddddddLLF",
                            "LLDDDDDDDDD..DLLLLLLLLLF",
                            "LDDDDDDDDDD..LLLLLLLLLLF",
                            "FFFFFFFFFFFFFFFFFFFFFFFF",
                        }));
}

TEST_F(ArrayBtnPictureTest, FlatShapeFramesInGreyAndNoBorderMeansNoFrame) {
  auto* c = AddSmallBar(TBtnShape::bsFlat);
  EXPECT_EQ(Pixel(0, 0), KwoBtnColors.FrameColor);
  EXPECT_EQ(Pixel(0, 11), KwoBtnColors.FrameColor);
  // This point is on the frame line above the gap, while (11, 5) is in the gap itself.
  EXPECT_EQ(Pixel(11, 0), KwoBtnColors.FrameColor);
  EXPECT_EQ(Pixel(11, 5), kBackground);  // spacing
  c->SetBorder(0);
  guitest::ProcessEvents();
  ASSERT_EQ(c->Width(), 22);
  // The top-left pixel of button 0 is outside its rounded corner.
  EXPECT_EQ(Pixel(0, 0), kBackground);
  // x = 21 is the last column of button 1, so this is its top-right corner, rounded off as well.
  EXPECT_EQ(Pixel(21, 0), kBackground);
}

TEST_F(ArrayBtnPictureTest, ShapeChangeWaitsForTheDeferredRepaint) {
  auto* c = AddSmallBar(TBtnShape::bs3D);
  ASSERT_EQ(Pixel(5, 0), KwoBtnColors.LightColor);
  c->SetBtnShape(TBtnShape::bsFlat);
  // Read before events are processed, so the old picture must still be there. (5, 0) lies on the
  // control's frame, which is lit at the top in 3D and grey in the flat shape.
  EXPECT_EQ(Pixel(5, 0), KwoBtnColors.LightColor);
  guitest::ProcessEvents();
  EXPECT_EQ(Pixel(5, 0), KwoBtnColors.FrameColor);
}

TEST_F(ArrayBtnTest, FlatCornerEllipseIsHalfTheHeightWithin10To40) {
  struct Case {
    int height, edge, corner;
  };
  // The ellipse is BtnHeight / 2 in whole numbers, kept within 10 and 40: 45 gives 22, 15 gives 7
  // and so 10, 100 gives 50 and so 40. 21 and 81 land exactly on the limits. The last case shows
  // that BtnEdge has no say in it.
  for (const Case& k : {Case{45, 1, 22}, Case{15, 1, 10}, Case{100, 1, 40}, Case{21, 1, 10},
                        Case{81, 1, 40}, Case{45, 2, 22}}) {
    SCOPED_TRACE("BtnHeight " + std::to_string(k.height) + ", BtnEdge " + std::to_string(k.edge));
    auto* c = AddControl([&](TKwoArrayBtn* c) {
      c->SetColumns(1);
      c->SetRows(1);
      c->SetBtnWidth(90);
      c->SetBtnHeight(k.height);
      c->SetBtnEdge(k.edge);
      c->SetBorder(3);
      c->SetBtnShape(TBtnShape::bsFlat);
    });
    guitest::ProcessEvents();
    // The same rounded rectangle drawn by the canvas on the control's
    // background: outline one pixel in from the top-left corner.
    const TRect r = c->GetBtnRect(0);
    // As large as the button, so (0, 0) here matches (r.Left, r.Top) on the control. Drawing the
    // reference with the canvas avoids writing the curve out by hand.
    TBitmap expected(r.Width(), r.Height());
    TCanvas& canvas = expected.Canvas();
    canvas.Brush.Color = kBackground;
    canvas.FillRect(Rect(0, 0, r.Width(), r.Height()));
    // The outline is as thick as the bevel setting, so BtnEdge changes the line but not the
    // corner.
    canvas.Pen.Width = k.edge;
    canvas.Pen.Color = KwoBtnColors.FrameColor;
    canvas.Brush.Color = KwoBtnColors.FaceColor;
    canvas.RoundRect(1, 1, r.Width(), r.Height(), k.corner, k.corner);
    // auto with braces gives a std::initializer_list, so the pairs must be of one type. Its array
    // lives as long as legend, which covers both uses below.
    const auto legend = {std::pair{Word(KwoBtnColors.FaceColor), 'c'},
                         std::pair{Word(KwoBtnColors.FrameColor), 'F'},
                         std::pair{Word(kBackground), '.'}};
    EXPECT_EQ(AsciiPicture(c->ScreenImage(), r.Left, r.Top, r.Width(), r.Height(), legend),
              AsciiPicture(expected, 0, 0, r.Width(), r.Height(), legend));
    EXPECT_EQ(Pixel(r.Left + 1, r.Top + 1), kBackground);  // outside the corner
    // Makes room for the next control, which is placed at the same spot. Control keeps the old
    // address until AddControl sets it again, so helpers such as Pixel must not be called after
    // this line.
    delete c;
  }
}

}  // namespace
