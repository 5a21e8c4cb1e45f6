#include "Invariants.h"

namespace {
std::vector<Operation> Operations() {
  return {
      {"HSpan",
       [](TCorvex& s, std::mt19937& g) {
         const int a = Coord(g, s.Width()), y = Coord(g, s.Height()), b = Coord(g, s.Width());
         s.HSpan(a, y, b, s.PenColor());
         return "HSpan" + Args({a, y, b});
       }},
      {"VSpan",
       [](TCorvex& s, std::mt19937& g) {
         const int x = Coord(g, s.Width()), a = Coord(g, s.Height()), b = Coord(g, s.Height());
         s.VSpan(x, a, b, s.BrushColor());
         return "VSpan" + Args({x, a, b});
       }},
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
}

}  // namespace

TEST(SurfaceInvariants, HoldForSpansStampsAndPenLines) { CheckInvariants(Operations()); }
