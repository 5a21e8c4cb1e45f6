/*
 * Feeds random lines, polygons and filled polygons to CheckInvariants. Each operation draws its
 * arguments from the shared generator, calls the surface and returns a text with those arguments,
 * so a failure can be traced to its call.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Invariants.h"

namespace {
// A point list: mostly random points (self-crossing, outlined only), often a
// star-shaped list around a centre (simple, so the ear clipping runs), now
// and then a count outside 3..40.
std::vector<TPoint> RandomPoints(const TCorvex& s, std::mt19937& g) {
  const int kind = int(g() % 8);
  std::vector<TPoint> points;
  // One list in eight has an unusual count, three in eight are random points and four in eight are
  // star-shaped.
  if (kind == 0) {
    const int count = std::array<int, 5>{0, 1, 2, 41, 200}[g() % 5];
    for (int i = 0; i < count; ++i) points.push_back({Coord(g, s.Width()), Coord(g, s.Height())});
    return points;
  }
  const int count = 3 + int(g() % 38);
  if (kind < 4) {
    for (int i = 0; i < count; ++i) points.push_back({Coord(g, s.Width()), Coord(g, s.Height())});
    return points;
  }
  const int cx = Coord(g, s.Width()), cy = Coord(g, s.Height());
  std::vector<double> angles;
  // The radius range needs a surface at least one pixel wide. Points may fall outside the surface.
  std::uniform_real_distribution<double> turn(0, 2 * std::numbers::pi), radius(1, s.Width());
  for (int i = 0; i < count; ++i) angles.push_back(turn(g));
  // Rising angles lead the outline once around the centre; in drawn order its edges would cross.
  std::sort(angles.begin(), angles.end());
  if (kind == 7) std::reverse(angles.begin(), angles.end());  // clockwise on screen
  for (double a : angles) {
    const double r = radius(g);
    points.push_back({cx + int(std::lround(r * std::cos(a))), cy + int(std::lround(r * std::sin(a)))});
  }
  return points;
}

std::string Describe(const char* name, const std::vector<TPoint>& points) {
  std::string s = std::string(name) + "[" + std::to_string(points.size()) + "]";
  // Only the first 40 points are listed, but the bracketed count still shows the full size, such
  // as 200.
  for (size_t i = 0; i < points.size() && i < 40; ++i) s += Args({points[i].X, points[i].Y});
  return s;
}

std::vector<Operation> Operations() {
  return {
      {"Line",
       [](TCorvex& s, std::mt19937& g) {
         // Styles 20 to 23 are solid, so both dashed and solid lines occur.
         s.SetPenStyle(int(g() % 24));
         const int a = Coord(g, s.Width()), b = Coord(g, s.Height()), c = Coord(g, s.Width()),
                   d = Coord(g, s.Height());
         s.Line(a, b, c, d);
         return "Line" + Args({a, b, c, d});
       },
       true, true},
      {"Polygon",
       [](TCorvex& s, std::mt19937& g) {
         const auto points = RandomPoints(s, g);
         s.Polygon(points);
         return Describe("Polygon", points);
       },
       true, true},
      {"FillPolygon",
       [](TCorvex& s, std::mt19937& g) {
         const auto points = RandomPoints(s, g);
         s.FillPolygon(points);
         return Describe("FillPolygon", points);
       }},
  };
}
}  // namespace

TEST(SurfaceInvariants, HoldForLinesAndPolygons) { CheckInvariants(Operations()); }
