#include "Invariants.h"

namespace {
std::vector<Operation> Operations() {
  std::vector<Operation> ops = SpanOperations(&TCorvex::BrushColor);
  std::vector<Operation> more = {
      {"StampPen",
       [](TCorvex& s, std::mt19937& g) {
         const int x = Coord(g, s.Width()), y = Coord(g, s.Height());
         s.StampPen(x, y);
         return "StampPen" + Args({x, y});
       }},
      {"Dot",
       [](TCorvex& s, std::mt19937& g) {
         const int x = Coord(g, s.Width()), y = Coord(g, s.Height());
         s.Dot(x, y);
         return "Dot" + Args({x, y});
       }},
      {"PenLine",
       [](TCorvex& s, std::mt19937& g) {
         const int a = Coord(g, s.Width()), b = Coord(g, s.Height()), c = Coord(g, s.Width()),
                   d = Coord(g, s.Height());
         s.PenLine(a, b, c, d);
         return "PenLine" + Args({a, b, c, d});
       }},
  };
  ops.insert(ops.end(), more.begin(), more.end());
  return ops;
}

}  // namespace

TEST(SurfaceInvariants, HoldForSpansStampsAndPenLines) { CheckInvariants(Operations()); }
