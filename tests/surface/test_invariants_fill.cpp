#include <tuple>

#include "Invariants.h"

namespace {
// Spans lay down walls and areas of every level; fills run over them with
// every style and cell size. A fill paints over levels 1 to 3 without the
// level rule, but never changes a level-0 pixel.
std::vector<Operation> Operations() {
  std::vector<Operation> ops = SpanOperations(&TCorvex::PenColor);
  std::vector<Operation> more = {
      {"FloodFill",
       [](TCorvex& s, std::mt19937& g) {
         const int style = int(g() % 18), size = int(g() % 3);
         s.SetFillStyle(style);
         s.FillSize = uint8_t(size);
         const int x = Coord(g, s.Width()), y = Coord(g, s.Height());
         std::vector<std::tuple<int, int, uint32_t>> walls;
         for (int row = 0; row < s.Height(); ++row)
           for (int col = 0; col < s.Width(); ++col)
             if ((At(s, col, row) & 3) == 0) walls.push_back({col, row, At(s, col, row)});
         const std::string what = "FloodFill" + Args({x, y, style, size});
         s.FloodFill(x, y);
         for (auto [col, row, word] : walls)
           if (At(s, col, row) != word) ADD_FAILURE() << what << " changed the wall at " << col << "," << row;
         return what;
       },
       false},
  };
  ops.insert(ops.end(), more.begin(), more.end());
  return ops;
}
}  // namespace

TEST(SurfaceInvariants, HoldForFloodFillsOverSpans) { CheckInvariants(Operations()); }
