#pragma once
// Seeded random batches of calls from the surface vocabulary
// (support/SurfaceCalls.h): a random surface full of noise, then calls of
// the given types, each after random settings and a random clip rectangle.
// After every call: no pixel outside ClipRect changed, every top byte is
// zero, a call under the level rule overwrote no pixel with a colour of a
// higher level number, one without it (a flood fill) changed no level-0
// pixel, and a call that reports ChangedRect changed nothing outside it.
// Set CORVEX_SEED to replay one seed. A failure prints the seed and the
// calls that reproduce it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/SurfaceCalls.h"
#include "toolkit/graphics/Exceptions.h"

inline void CheckInvariants(std::initializer_list<const char*> drawingCalls) {
  static const char* const kSettings[] = {"SetPenWidth",   "SetPenColor",   "SetPenLevel",
                                          "SetBrushColor", "SetBrushLevel", "SetPenStyle",
                                          "SetFillStyle",  "fields",        "SetClipRect"};
  const std::vector<const char*> draws(drawingCalls);
  const char* fixed = std::getenv("CORVEX_SEED");
  const uint32_t first = fixed ? uint32_t(std::strtoul(fixed, nullptr, 10)) : 1;
  const uint32_t count = fixed ? 1 : 200;
  for (uint32_t seed = first; seed < first + count; ++seed) {
    calls::SeedSource in(seed);
    TCorvex s, source;
    calls::Scene scene{s, source};
    std::string replay;  // every call so far, as statements
    auto run = [&](const calls::CallType& type) {
      const calls::Call call = calls::Decode(type, in, scene);
      replay += "  " + calls::Print(call) + "\n";
      try {
        const std::string wrong = calls::Apply(scene, call);
        EXPECT_EQ(wrong, "") << "seed " << seed << ", the calls:\n" << replay;
      } catch (const ERangeError&) {
      } catch (const EIntOverflow&) {
      }
    };
    run(calls::Named("SetSize"));
    run(calls::kNoise);
    for (int n = 0; n < 30; ++n) {
      for (const char* setting : kSettings) run(calls::Named(setting));
      const calls::CallType& type = calls::Named(draws[in.G() % draws.size()]);
      const std::vector<uint32_t> before = calls::Pixels(s);
      run(type);
      const TRect clip = s.ClipRect(), changed = s.ChangedRect();
      for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
          const uint32_t was = before[size_t(y) * s.Width() + x], now = s.ScanLine(y)[x];
          auto where = [&] {
            return "at (" + std::to_string(x) + "," + std::to_string(y) + "), seed " +
                   std::to_string(seed) + "; the calls that reproduce it:\n" + replay;
          };
          ASSERT_EQ(now >> 24, 0u) << "top byte " << where();
          if (now == was) continue;
          ASSERT_TRUE(x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom)
              << "outside the clip " << where();
          if (type.reportsChange) {
            ASSERT_TRUE(x >= changed.Left && x < changed.Right && y >= changed.Top &&
                        y < changed.Bottom)
                << "outside ChangedRect " << changed.Left << "," << changed.Top << ","
                << changed.Right << "," << changed.Bottom << " " << where();
          }
          if (type.levelRule) {
            ASSERT_LE(now & 3, was & 3) << "level rule " << where();
          } else {
            ASSERT_NE(was & 3, 0u) << "a level-0 pixel changed " << where();
          }
        }
    }
  }
}
