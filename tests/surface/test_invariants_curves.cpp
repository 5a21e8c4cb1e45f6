#include "Invariants.h"

namespace {
// A corner of a box: usually near the surface, sometimes just beside the
// other corner, so that narrow and degenerate boxes come up often.
int Corner(std::mt19937& g, int size, int other) {
  if (g() % 4 == 0) return other + int(g() % 5) - 2;
  return Coord(g, size);
}

// A direction point for an arc: sometimes exactly the centre of the box.
std::pair<int, int> Direction(std::mt19937& g, const TCorvex& s, int x1, int y1, int x2, int y2) {
  if (g() % 4 == 0) return {(x1 + x2) / 2, (y1 + y2) / 2};
  return {Coord(g, s.Width()), Coord(g, s.Height())};
}

std::vector<Operation> Operations() {
  return {
      {"Ellipse",
       [](TCorvex& s, std::mt19937& g) {
         const int x1 = Coord(g, s.Width()), y1 = Coord(g, s.Height());
         const int x2 = Corner(g, s.Width(), x1), y2 = Corner(g, s.Height(), y1);
         s.SetPenStyle(int(g() % 24));
         s.Ellipse(x1, y1, x2, y2);
         return "Ellipse" + Args({x1, y1, x2, y2});
       },
       true, true},
      {"Arc",
       [](TCorvex& s, std::mt19937& g) {
         const int x1 = Coord(g, s.Width()), y1 = Coord(g, s.Height());
         const int x2 = Corner(g, s.Width(), x1), y2 = Corner(g, s.Height(), y1);
         const auto [x3, y3] = Direction(g, s, x1, y1, x2, y2);
         const auto [x4, y4] = Direction(g, s, x1, y1, x2, y2);
         s.SetPenStyle(int(g() % 24));
         s.Arc(x1, y1, x2, y2, x3, y3, x4, y4);
         return "Arc" + Args({x1, y1, x2, y2, x3, y3, x4, y4, s.ArrowFlags});
       },
       true, true},
      {"Rectangle",
       [](TCorvex& s, std::mt19937& g) {
         const int x1 = Coord(g, s.Width()), y1 = Coord(g, s.Height());
         const int x2 = Corner(g, s.Width(), x1), y2 = Corner(g, s.Height(), y1);
         const int radius = int(g() % 30);
         s.SetPenStyle(int(g() % 24));
         s.Rectangle(x1, y1, x2, y2, radius);
         return "Rectangle" + Args({x1, y1, x2, y2, radius});
       },
       true, true},
  };
}
}  // namespace

TEST(SurfaceInvariants, HoldForEllipsesArcsAndRectangles) { CheckInvariants(Operations()); }
