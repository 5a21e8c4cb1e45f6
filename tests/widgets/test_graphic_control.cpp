// The graphic control and the paint box: the screen image, deferred and
// immediate painting, and the mouse as real Qt events deliver it.
#include <gtest/gtest.h>

#include <QtGui/QWindow>

#include "support/GuiTest.h"

namespace {

// The order of the tests fixes the text: keys, then buttons, then double. Expected strings must
// keep it, as in "+shift+ctrl+R".
std::string ShiftText(TShiftState s) {
  std::string out;
  if (s & ssShift) out += "+shift";
  if (s & ssCtrl) out += "+ctrl";
  if (s & ssAlt) out += "+alt";
  if (s & ssLeft) out += "+L";
  if (s & ssRight) out += "+R";
  if (s & ssMiddle) out += "+M";
  if (s & ssDouble) out += "+double";
  return out;
}
std::string ButtonText(TMouseButton b) {
  return b == TMouseButton::mbLeft ? "left" : b == TMouseButton::mbRight ? "right" : "middle";
}
// The leading space lets the position be appended straight to the event text.
std::string At(int x, int y) { return " " + std::to_string(x) + "," + std::to_string(y); }

// A paint box whose mouse events are written down as text.
struct MouseLog {
  // The handlers below keep a pointer to this object, so it must stay in place while the box can
  // receive mouse events.
  std::vector<std::string> Events;
  explicit MouseLog(TPaintBox* box) {
    box->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
      Events.push_back("down " + ButtonText(b) + ShiftText(s) + At(x, y));
    };
    box->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) {
      Events.push_back("move" + ShiftText(s) + At(x, y));
    };
    box->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
      Events.push_back("up " + ButtonText(b) + ShiftText(s) + At(x, y));
    };
  }
};

// A graphic control that records what the toolkit calls on it.
class Probe : public TGraphicControl {
 public:
  // A starting size only; the tests pass their own bounds to form.Add.
  explicit Probe(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 20, 10); }
  std::vector<std::string> Calls;
  int Paints = 0;
  TColor Fill = clRed;

 protected:
  void Paint() override {
    ++Paints;
    Canvas().Brush.Color = Fill;
    // Only the left half is filled, so the right half shows what the erase before Paint left
    // there. At a width of 8 that splits columns 0 to 3 from 4 to 7.
    Canvas().FillRect(Rect(0, 0, Width() / 2, Height()));
  }
  // The overrides only record and do not call the base class, so Calls is the plain order in which
  // the toolkit made its calls.
  void MouseEnter() override { Calls.push_back("enter"); }
  void MouseLeave() override { Calls.push_back("leave"); }
  void MouseMove(TShiftState, int x, int y) override { Calls.push_back("move" + At(x, y)); }
};

TEST(GraphicControlMouse, MovesArriveWithoutAButtonAndAPressCapturesThePointer) {
  guitest::TestForm form(200, 150);
  auto* box = form.Add<TPaintBox>(50, 40, 60, 30);
  MouseLog log(box);
  guitest::MouseMove(box, 5, 6);
  guitest::MousePress(box, 10, 12);
  // Positions stay relative to the box during the capture and may be negative or beyond its size:
  // with the box at (50, 40), (-7, 3) is the point (43, 43) of the form.
  guitest::MouseMove(box, -7, 3);   // left of the box
  guitest::MouseMove(box, 20, -9);  // above it
  guitest::MouseMove(box, 70, 35);  // right of and below it
  // The "up" text has no +L because the state is the one after the release, just as "down" already
  // includes its own button. The move that follows carries no button either.
  guitest::MouseRelease(box, -30, -40);
  guitest::MouseMove(box, 4, 4);
  EXPECT_EQ(log.Events, (std::vector<std::string>{"move 5,6", "down left+L 10,12", "move+L -7,3",
                                                  "move+L 20,-9", "move+L 70,35", "up left -30,-40",
                                                  "move 4,4"}));
}

TEST(GraphicControlMouse, ShiftStateCarriesKeysAndButtonsAndEveryButtonIsReported) {
  guitest::TestForm form(200, 150);
  auto* box = form.Add<TPaintBox>(10, 10, 60, 30);
  MouseLog log(box);
  guitest::MousePress(box, 1, 2, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
  // The release has its own modifiers, so it reads +alt and keeps nothing of the Shift and Ctrl
  // held at the press.
  guitest::MouseRelease(box, 1, 2, Qt::RightButton, Qt::AltModifier);
  guitest::MousePress(box, 3, 4, Qt::MiddleButton);
  guitest::MouseRelease(box, 3, 4, Qt::MiddleButton);
  EXPECT_EQ(log.Events, (std::vector<std::string>{"down right+shift+ctrl+R 1,2", "up right+alt 1,2",
                                                  "down middle+M 3,4", "up middle 3,4"}));
}

// Through the window system, as a real pointer arrives: Qt routes the
// events, recognises double clicks and blocks the windows behind a modal box.
QWindow* WindowOf(guitest::TestForm& form) { return form->Widget()->windowHandle(); }
// The QTest calls on a window take window positions, so a point in the control is shifted by the
// control's place: (10, 12) in a box at (50, 40) becomes (60, 52).
QPoint InWindow(guitest::TestForm& form, TControl* c, int x, int y) {
  return c->Widget()->mapTo(form->Widget(), QPoint(x, y));
}

TEST(GraphicControlMouse, BothPressesOfADoubleClickReachMouseDownTheSecondWithDouble) {
  guitest::TestForm form(200, 150);
  auto* box = form.Add<TPaintBox>(50, 40, 60, 30);
  MouseLog log(box);
  QTest::mouseMove(WindowOf(form), InWindow(form, box, 10, 12));
  // This sends press, release, press, release, and Qt makes the second press a double click. Shift
  // belongs to this call alone, so the move before it is logged without it.
  QTest::mouseDClick(WindowOf(form), Qt::LeftButton, Qt::ShiftModifier,
                     InWindow(form, box, 10, 12));
  guitest::ProcessEvents();
  EXPECT_EQ(log.Events, (std::vector<std::string>{
                            "move 10,12", "down left+shift+L 10,12", "up left+shift 10,12",
                            "down left+shift+L+double 10,12", "up left+shift 10,12"}));
}

TEST(GraphicControlMouse, ADoubleClickThatTwinsAnAlreadyDeliveredPressIsNotASecondPress) {
  guitest::TestForm form(200, 150);
  auto* box = form.Add<TPaintBox>(50, 40, 60, 30);
  MouseLog log(box);
  // The held buttons are those after the event: left for both presses, none for the release.
  const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(4, 5), QPointF(box->Widget()->mapToGlobal(QPoint(4, 5))),
                  Qt::LeftButton, held, Qt::NoModifier);
    // One timestamp serves all three events, so the double click describes the same moment and
    // place as the press before it.
    e.setTimestamp(777);
    // The event goes straight to the widget, not through the window, so Qt adds no double click of
    // its own.
    QApplication::sendEvent(box->Widget(), &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);  // the same press, told twice
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  // One "down" without "+double" and one "up": the twin is dropped, and the release still ends the
  // press as usual.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"down left+L 4,5", "up left 4,5"}));
}

TEST(GraphicControlMouse, AReleaseThatAModalBoxTookIsReportedBeforeTheNextMove) {
  guitest::TestForm form(200, 150);
  auto* box = form.Add<TPaintBox>(50, 40, 60, 30);
  MouseLog log(box);
  QWindow* window = WindowOf(form);
  bool boxShown = false;
  // This replaces the handler MouseLog installed, so the entry is written here, in a shorter form
  // without button or shift state.
  box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    log.Events.push_back("down" + At(x, y));
    // The user lets go while the box is up: the release goes to the box.
    guitest::AnswerNextModal<QMessageBox>([&](QMessageBox& b) {
      boxShown = true;
      // The release is aimed at the form's window, but that window is blocked while the modal box
      // is up, so the control does not hear of it.
      QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, InWindow(form, box, 20, 12));
      b.accept();
    });
    // exec runs a nested event loop, in which the callback armed above answers the box. Armed
    // after this line, it would come too late and the press would never return.
    QMessageBox(QMessageBox::Critical, "t", "error", QMessageBox::Ok, form->Widget()).exec();
  };
  QTest::mouseMove(window, InWindow(form, box, 9, 11));
  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, InWindow(form, box, 9, 11));
  ASSERT_TRUE(boxShown);
  EXPECT_EQ(log.Events, (std::vector<std::string>{"move 9,11", "down 9,11"}))
      << "the box took the release";
  // This move arrives with no button held, although the control last saw a press. The missing "up"
  // is therefore reported first, at the move's own position (30, 15) and not at (20, 12), where
  // the button was let go.
  QTest::mouseMove(window, InWindow(form, box, 30, 15));
  guitest::ProcessEvents();
  EXPECT_EQ(log.Events,
            (std::vector<std::string>{"move 9,11", "down 9,11", "up left 30,15", "move 30,15"}));
}

TEST(GraphicControlMouse, EnterAndLeaveFollowThePointerAcrossTheControl) {
  guitest::TestForm form(200, 150);
  auto* probe = form.Add<Probe>(50, 50, 20, 10);
  auto* elsewhere = form.Add<TPaintBox>(100, 100, 20, 20);
  // The pointer is parked on another control first, so the next move is an entry wherever the
  // pointer was before. "enter" then precedes the first move, and the second move does not repeat
  // it.
  guitest::MouseMove(elsewhere, 5, 5);
  guitest::MouseMove(probe, 3, 4);
  guitest::MouseMove(probe, 6, 4);
  guitest::MouseMove(elsewhere, 5, 6);
  EXPECT_EQ(probe->Calls, (std::vector<std::string>{"enter", "move 3,4", "move 6,4", "leave"}));
}

TEST(GraphicControlMouse, ACapturedDragLeavesAndReentersAsThePointerGoes) {
  guitest::TestForm form(200, 150);
  auto* probe = form.Add<Probe>(50, 50, 20, 10);
  auto* elsewhere = form.Add<TPaintBox>(100, 100, 20, 20);
  guitest::MouseMove(probe, 3, 4);
  guitest::MousePress(probe, 3, 4);
  guitest::MouseMove(probe, -10, 4);  // captured: still this control's move
  guitest::MouseMove(probe, 5, 5);
  // Row 25 is below a control of height 10, so this is a second leave during the drag. Releasing
  // there and moving on to the other control add no further leave.
  guitest::MouseMove(probe, 5, 25);
  guitest::MouseRelease(probe, 5, 25);
  guitest::MouseMove(elsewhere, 1, 1);
  guitest::MouseMove(probe, 2, 2);
  // Crossing the edge is reported before the move that crosses it, hence "leave" ahead of "move
  // -10,4". The press and release are missing because Probe does not record them.
  EXPECT_EQ(probe->Calls,
            (std::vector<std::string>{"enter", "move 3,4", "leave", "move -10,4", "enter",
                                      "move 5,5", "leave", "move 5,25", "enter", "move 2,2"}));
}

TEST(GraphicControlPaint, InvalidateRunsPaintOnceFromTheEventLoopOnAnImageErasedToTheParentColour) {
  guitest::TestForm form(100, 80);
  auto* probe = form.Add<Probe>(10, 10, 8, 4);
  // The control may already have been painted while the form was set up, so the tests compare with
  // this count and not with zero.
  const int before = probe->Paints;
  probe->Canvas().Brush.Color = clBlue;
  // The whole image is made blue so that the erase has something to remove: pixel (7, 3), which
  // Paint does not touch, must end up in the form's colour.
  probe->Canvas().FillRect(probe->ClientRect());
  probe->Fill = clLime;
  probe->Invalidate();
  probe->Invalidate();
  EXPECT_EQ(probe->Paints, before);  // deferred
  guitest::ProcessEvents();
  EXPECT_EQ(probe->Paints, before + 1);  // and coalesced
  // The left half is what Paint drew, the right half the form's colour.
  EXPECT_EQ(guitest::ScreenPixel(probe, 0, 0), clLime);
  EXPECT_EQ(guitest::ScreenPixel(probe, 7, 3), clBtnFace);
}

TEST(GraphicControlPaint, CanvasDrawingOutsideAPaintShowsAtOnceWithoutRunningPaint) {
  guitest::TestForm form(100, 80);
  auto* probe = form.Add<Probe>(10, 10, 8, 4);
  const int before = probe->Paints;
  probe->Canvas().Pen.Color = clBlue;
  probe->Canvas().MoveTo(0, 3);
  probe->Canvas().LineTo(8, 3);
  guitest::ProcessEvents();
  EXPECT_EQ(probe->Paints, before);
  const QImage shown = guitest::Grab(probe);
  EXPECT_EQ(shown.pixel(5, 3) & 0xFFFFFF, 0x0000FFu);  // what the window shows (QRgb, blue low)
  // The pixel just above the line is still the form's colour. It lies in the right half, which
  // Paint leaves unfilled.
  EXPECT_EQ(shown.pixel(5, 2) & 0xFFFFFF, 0xF0F0F0u);
}

TEST(GraphicControlPaint, RepaintRunsPaintAtOnceAndASizeChangeRepaintsTheLargerImage) {
  guitest::TestForm form(100, 80);
  auto* probe = form.Add<Probe>(10, 10, 8, 4);
  const int before = probe->Paints;
  probe->Fill = clYellow;
  probe->Repaint();
  // Read with no event processing in between, so Paint must have run inside Repaint itself.
  EXPECT_EQ(probe->Paints, before + 1);
  EXPECT_EQ(guitest::ScreenPixel(probe, 3, 3), clYellow);
  // A new size needs a new image, and this repaint comes through the event loop. Half of 30 is 15,
  // so columns 0 to 14 are yellow and column 15 is the first in the form's colour.
  probe->SetWidth(30);
  guitest::ProcessEvents();
  EXPECT_EQ(probe->ScreenImage().Width(), 30);
  EXPECT_EQ(probe->Paints, before + 2);
  EXPECT_EQ(guitest::ScreenPixel(probe, 14, 0), clYellow);
  EXPECT_EQ(guitest::ScreenPixel(probe, 15, 0), clBtnFace);
}

TEST(GraphicControlPaint, APaintBoxPaintsThroughOnPaintWithItsOwnFontAndColour) {
  guitest::TestForm form(100, 80);
  auto* box = form.Add<TPaintBox>(0, 0, 10, 10);
  EXPECT_EQ(box->Width(), 10);
  TColor brushSeen = 0;
  std::string fontSeen;
  box->SetColor(clAqua);
  // Font and colour are set on the box, not on its canvas. The handler sees them on the canvas, so
  // they must be copied there before OnPaint runs.
  box->Font.Name = "Courier";
  box->OnPaint = [&](TObject* sender) {
    EXPECT_EQ(sender, box);
    brushSeen = box->Canvas().Brush.Color;
    fontSeen = box->Canvas().Font.Name;
    box->Canvas().FillRect(Rect(0, 0, 2, 2));
  };
  box->Invalidate();
  guitest::ProcessEvents();
  EXPECT_EQ(brushSeen, clAqua);
  EXPECT_EQ(fontSeen, "Courier");
  EXPECT_EQ(guitest::ScreenPixel(box, 1, 1), clAqua);
  // The box's own colour goes into the brush but not into the erase: outside the 2 by 2 square the
  // image shows the form's colour, not aqua.
  EXPECT_EQ(guitest::ScreenPixel(box, 5, 5), clBtnFace);
}

TEST(GraphicControl, DefaultsAndCursor) {
  guitest::TestForm form(100, 80);
  // The box is owned by the form yet lives on the stack. It is declared after the form, so it is
  // destroyed first and leaves the owner's list before the form frees its components.
  TPaintBox box(form.get());
  EXPECT_EQ(box.Width(), 105);
  EXPECT_EQ(box.Height(), 105);
  EXPECT_FALSE(box.Designing());
  box.SetCursor(TCursor::crHandPoint);
  EXPECT_EQ(box.Widget()->cursor().shape(), Qt::PointingHandCursor);
  box.SetCursor(TCursor::crArrow);
  EXPECT_EQ(box.Widget()->cursor().shape(), Qt::ArrowCursor);
  // Without tracking, Qt sends moves only while a button is held, and the plain "move" entries the
  // mouse tests expect would not arrive.
  EXPECT_TRUE(box.Widget()->hasMouseTracking());
}

}  // namespace
