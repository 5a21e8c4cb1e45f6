#pragma once
// Seeded random batches of drawing calls on random clip rectangles. After
// every call: no pixel outside ClipRect changed, no pixel was overwritten by
// a colour of higher level number than its own, every top byte is zero, and
// (for operations that report it) every changed pixel lies in ChangedRect.
// Set CORVEX_SEED to replay one seed; a failure prints the seed and the call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "SurfaceFixture.h"
#include "toolkit/graphics/Exceptions.h"

struct Operation {
  const char* name;
  // Draws on the surface with values from the generator; returns a short
  // description of the call.
  std::function<std::string(TCorvex&, std::mt19937&)> draw;
  // Whether the operation's writes obey the level rule.
  bool levelRule = true;
  // Whether every pixel it changes must lie inside ChangedRect.
  bool withinChangedRect = false;
};

inline int Coord(std::mt19937& rng, int size) {
  return std::uniform_int_distribution<int>(-size / 2, size + size / 2)(rng);
}

inline std::string Args(std::initializer_list<int> v) {
  std::string s = "(";
  for (int x : v) s += std::to_string(x) + ",";
  s.back() = ')';
  return s;
}

// HSpan in the pen colour and VSpan in the colour `VSpanColor` gives, from
// random ends around the surface.
inline std::vector<Operation> SpanOperations(uint32_t (TCorvex::*VSpanColor)() const) {
  return {
      {"HSpan",
       [](TCorvex& s, std::mt19937& g) {
         const int a = Coord(g, s.Width()), y = Coord(g, s.Height()), b = Coord(g, s.Width());
         s.HSpan(a, y, b, s.PenColor());
         return "HSpan" + Args({a, y, b});
       }},
      {"VSpan",
       [VSpanColor](TCorvex& s, std::mt19937& g) {
         const int x = Coord(g, s.Width()), a = Coord(g, s.Height()), b = Coord(g, s.Height());
         s.VSpan(x, a, b, (s.*VSpanColor)());
         return "VSpan" + Args({x, a, b});
       }},
  };
}

// Random settings for the next call.
inline void Randomise(TCorvex& s, std::mt19937& g) {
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


inline void CheckInvariants(const std::vector<Operation>& ops) {
  const char* fixed = std::getenv("CORVEX_SEED");
  const uint32_t first = fixed ? uint32_t(std::strtoul(fixed, nullptr, 10)) : 1;
  const uint32_t count = fixed ? 1 : 200;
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
          if (op.withinChangedRect) {
            const TRect c = s->ChangedRect();
            ASSERT_TRUE(x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom)
                << "outside ChangedRect " << c.Left << "," << c.Top << "," << c.Right << ","
                << c.Bottom << ": " << where;
          }
          if (op.levelRule) {
            ASSERT_LE(now & 3, was & 3) << "level rule: " << where;
          }
        }
    }
  }
}
