// The graphic control and the paint box: the screen image, deferred and
// immediate painting, and the mouse as real Qt events deliver it.
#include <gtest/gtest.h>

#include "support/GuiTest.h"

namespace {

struct MouseLog {
  std::vector<std::string> Events;
  void Attach(TPaintBox* box) {
    box->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
      Events.push_back("down " + Name(b) + Shift(s) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    box->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) {
      Events.push_back("move" + Shift(s) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    box->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
      Events.push_back("up " + Name(b) + Shift(s) + " " + std::to_string(x) + "," + std::to_string(y));
    };
  }
  static std::string Name(TMouseButton b) {
    return b == TMouseButton::mbLeft ? "left" : b == TMouseButton::mbRight ? "right" : "middle";
  }
  static std::string Shift(TShiftState s) {
    std::string out;
    if (s & ssShift) out += "+shift";
    if (s & ssCtrl) out += "+ctrl";
    if (s & ssAlt) out += "+alt";
    if (s & ssLeft) out += "+L";
    if (s & ssRight) out += "+R";
    if (s & ssMiddle) out += "+M";
    return out;
  }
};

TEST(GraphicControlMouse, SmokeMovesWithoutButtonAndCapturedDrag) {
  guitest::TestForm form(200, 150);
  auto* box = form.Add<TPaintBox>(50, 40, 60, 30);
  MouseLog log;
  log.Attach(box);
  guitest::MouseMove(box, 5, 6);
  guitest::MousePress(box, 10, 12);
  guitest::MouseMove(box, -7, 3);
  guitest::MouseMove(box, 20, -9);
  guitest::MouseRelease(box, -30, -40);
  for (auto& e : log.Events) printf("%s\n", e.c_str());
}

}  // namespace
