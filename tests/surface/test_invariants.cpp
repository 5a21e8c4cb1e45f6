// Seeded random batches of drawing calls on random clip rectangles. After
// every call: no pixel outside ClipRect changed, no pixel was overwritten by
// a colour of higher level number than its own, and every top byte is zero.
// Set CORVEX_SEED to replay one seed; a failure prints the seed and the call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "SurfaceFixture.h"
#include "toolkit/graphics/Exceptions.h"

namespace {

struct Operation {
  const char* name;
  // Draws on the surface with values from the generator; returns a short
  // description of the call.
  std::function<std::string(TCorvex&, std::mt19937&)> draw;
  // Whether the operation's writes obey the level rule.
  bool levelRule = true;
};

int Coord(std::mt19937& rng, int size) {
  return std::uniform_int_distribution<int>(-size / 2, size + size / 2)(rng);
}

std::string Args(std::initializer_list<int> v) {
  std::string s = "(";
  for (int x : v) s += std::to_string(x) + ",";
  s.back() = ')';
  return s;
}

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

// Random settings for the next call.
void Randomise(TCorvex& s, std::mt19937& g) {
  std::uniform_int_distribution<int> any(0, 255);
  s.SetPenWidth(1 + any(g) % 32);
  s.SetPenColor(TColor(g()));
  s.SetPenLevel(any(g));
  s.SetBrushColor(TColor(g()));
  s.SetBrushLevel(any(g));
  s.BrushEnabled = any(g) % 4 != 0;
  s.ArrowFlags = uint8_t(any(g));
  s.SetClipRect(Rect(Coord(g, s.Width()), Coord(g, s.Height()), Coord(g, s.Width()), Coord(g, s.Height())));
}

}  // namespace

TEST(SurfaceInvariants, HoldForSeededRandomCalls) {
  const char* fixed = std::getenv("CORVEX_SEED");
  const uint32_t first = fixed ? uint32_t(std::strtoul(fixed, nullptr, 10)) : 1;
  const uint32_t count = fixed ? 1 : 200;
  const auto ops = Operations();
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::mt19937 g(seed);
    auto s = MakeSurface(8 + int(g() % 40), 8 + int(g() % 30));
    // Random colours of every level, top bytes zero.
    for (int y = 0; y < s->Height(); ++y)
      for (int x = 0; x < s->Width(); ++x) At(*s, x, y) = g() & 0x00FFFFFF;
    for (int call = 0; call < 30; ++call) {
      Randomise(*s, g);
      const Operation& op = ops[g() % ops.size()];
      std::vector<uint32_t> before;
      for (int y = 0; y < s->Height(); ++y) before.insert(before.end(), s->ScanLine(y), s->ScanLine(y) + s->Width());
      std::string what = op.name;
      try {
        what = op.draw(*s, g);
      } catch (const ERangeError&) {
      } catch (const EIntOverflow&) {
      }
      const TRect clip = s->ClipRect();
      for (int y = 0; y < s->Height(); ++y)
        for (int x = 0; x < s->Width(); ++x) {
          const uint32_t was = before[size_t(y) * s->Width() + x], now = At(*s, x, y);
          const std::string where = "seed " + std::to_string(seed) + " " + what + " at (" +
                                    std::to_string(x) + "," + std::to_string(y) + ")";
          ASSERT_EQ(now >> 24, 0u) << where;
          if (now == was) continue;
          ASSERT_TRUE(x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom)
              << "outside the clip: " << where;
          if (op.levelRule) {
            ASSERT_LE(now & 3, was & 3) << "level rule: " << where;
          }
        }
    }
  }
}
