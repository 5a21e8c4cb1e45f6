// The tool controller: dispatch, the two-copy refresh, "clear", the
// "cliprect" button and the dot tool, driven through the real window.
#include "ExerciserFixture.h"

using namespace exerciser_test;

TEST_F(Exerciser, WithNoToolOrClearTheMouseChangesNothing) {
  const auto sheet = Snapshot(Work());
  for (int tool : {-1, int(ToolClear)}) {
    SCOPED_TRACE(tool);
    if (tool >= 0) PressTool(tool);
    EXPECT_EQ(C().CurrentTool, NoTool);
    Down(100, 100);
    Move(200, 150);
    Up(200, 150);
    Move(300, 300);
    Settle();
    EXPECT_EQ(CountDifferences(*sheet, Work()), 0);
    EXPECT_EQ(CountDifferences(*sheet, Display()), 0);
    EXPECT_EQ(CountDifferences(*sheet, Screen()), 0);
  }
}

TEST_F(Exerciser, TheDotToolDrawsOnThePressOnly) {
  PressTool(ToolDot);
  EXPECT_EQ(Form->mainbtn->GetBtnStatus(ToolDot), TBtnStatus::stDown);
  auto expected = CopyOf(Work());
  Down(103, 97);  // snapped to (100, 100)
  expected->Dot(100, 100);
  EXPECT_EQ(CountDifferences(*expected, Work()), 0);
  EXPECT_EQ(CountDifferences(*expected, Screen()), 0) << "shown at once";
  Move(200, 150);  // dragging with the button held
  Up(200, 150);
  EXPECT_EQ(CountDifferences(*expected, Work()), 0);
  Down(300, 300);  // the button stays down: further presses draw further dots
  expected->Dot(300, 300);
  EXPECT_EQ(CountDifferences(*expected, Work()), 0);
  EXPECT_EQ(CountDifferences(*expected, Display()), 0);
  EXPECT_EQ(CountDifferences(*expected, Screen()), 0);
  // Pressing "dot" again changes nothing: the button is already down.
  PressTool(ToolDot);
  EXPECT_EQ(C().CurrentTool, ToolDot);
}

TEST_F(Exerciser, ADotUnderAnActiveClipIsClippedAndTheFrameStaysOffTheDrawing) {
  ClickUp(Form->penwidthUD, 19);  // pen width 20
  PressTool(ToolClipRect);
  Drag(100, 100, 200, 200);
  ASSERT_TRUE(C().ClipActive);
  PressTool(ToolDot);
  Down(100, 150);  // half of the dot lies left of the clip
  EXPECT_EQ(CountColour(Work(), kBlack, Rect(0, 0, 100, 501)), 0);
  EXPECT_GT(CountColour(Work(), kBlack, Rect(100, 130, 120, 170)), 0);
  // The frame is on the display and the screen, never on the work surface.
  EXPECT_EQ(CountColour(Work(), kFuchsia), 0);
  EXPECT_EQ(Pixel(Display(), 100, 120), kFuchsia);
  EXPECT_EQ(Pixel(Display(), 199, 120), kFuchsia);
  EXPECT_EQ(Pixel(Screen(), 150, 199), kFuchsia);
}

TEST_F(Exerciser, ADrawingWhollyOutsideTheClipCopiesNothing) {
  PressTool(ToolClipRect);
  Drag(100, 100, 200, 200);
  PressTool(ToolDot);
  const auto work = Snapshot(Work());
  const auto screen = Snapshot(Screen());
  Down(400, 400);
  EXPECT_LT(Work().ChangedRect().Right, Work().ChangedRect().Left);  // inverted
  EXPECT_EQ(CountDifferences(*work, Work()), 0);
  EXPECT_EQ(CountDifferences(*screen, Screen()), 0);
  EXPECT_TRUE(Reports.empty());
}

TEST_F(Exerciser, ClearRestoresTheSheetAndDropsTheClipAndTheTool) {
  const auto sheet = Snapshot(Work());
  PressTool(ToolDot);
  Down(100, 100);
  PressTool(ToolClipRect);
  Drag(50, 50, 250, 250);
  ASSERT_TRUE(C().ClipActive);
  PressTool(ToolClear);
  Settle();
  EXPECT_FALSE(C().ClipActive);
  EXPECT_EQ(C().ClipArea, C().FullRect);
  EXPECT_EQ(C().CurrentTool, NoTool);
  for (int b = 0; b < 10; ++b) EXPECT_EQ(Form->mainbtn->GetBtnStatus(b), TBtnStatus::stFlat);
  EXPECT_EQ(CountDifferences(*sheet, Work()), 0);
  EXPECT_EQ(CountDifferences(*sheet, Display()), 0);
  EXPECT_EQ(CountDifferences(*sheet, Screen()), 0);
}

TEST_F(Exerciser, TheCliprectButtonSwitchesAnActiveClipOffAndRemovesItsFrameAtOnce) {
  // Without a clip the button changes nothing on the screen.
  const auto screen = Snapshot(Screen());
  PressTool(ToolClipRect);
  EXPECT_EQ(CountDifferences(*screen, Screen()), 0);
  Drag(100, 100, 300, 200);
  ASSERT_TRUE(C().ClipActive);
  PressTool(ToolDot);  // a short stroke that leaves ChangedArea small
  Down(150, 150);
  ASSERT_GT(CountColour(Screen(), kFuchsia), 0);
  PressTool(ToolClipRect);
  EXPECT_FALSE(C().ClipActive);
  EXPECT_EQ(C().ClipArea, C().FullRect);
  EXPECT_EQ(Work().ClipRect(), C().FullRect);
  EXPECT_EQ(CountColour(Display(), kFuchsia), 0);
  EXPECT_EQ(CountColour(Screen(), kFuchsia), 0);
  EXPECT_EQ(CountDifferences(Work(), Screen()), 0);
  // Later drawing is no longer clipped.
  PressTool(ToolDot);
  Down(400, 400);
  EXPECT_EQ(Pixel(Work(), 400, 400), kBlack);
  EXPECT_EQ(CountColour(Screen(), kFuchsia), 0);
}

TEST_F(Exerciser, TwoMergesWithoutAShowUniteAndARestoreAfterAShowStartsAfresh) {
  TToolController& c = C();
  c.ShowDisplay();
  c.AddDirty(Rect(10, 10, 20, 20));
  c.AddDirty(Rect(50, 5, 60, 15));
  EXPECT_EQ(c.DirtyArea, Rect(10, 5, 60, 20));
  c.ShowDisplay();
  c.ChangedArea = Rect(100, 100, 110, 110);
  c.RestoreDisplay();
  EXPECT_EQ(c.DirtyArea, Rect(100, 100, 110, 110));
  EXPECT_TRUE(c.DirtyPending);
}
