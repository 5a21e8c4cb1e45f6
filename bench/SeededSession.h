/*
 * Builds a script in memory from one random generator that every choice draws from, so adding,
 * dropping or moving a draw changes the calls that follow it.
 */
#pragma once
// A seeded session of drawing calls on the exerciser's 601 x 501 sheet:
// dots, lines, ellipses, arcs, rectangles, polygons and fills, each with
// settings of its own, a quarter of them clipped.
#include <random>

#include "script/Script.h"

inline script::TScript SeededSession(uint64_t seed, int calls) {
  std::mt19937_64 g(seed);
  const auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  script::TScript s;
  for (int i = 0; i < calls; ++i) {
    script::TCall c;
    const int pick = u(0, 99);
    // The thresholds are cumulative: a pick of 25 to 39 gives a dot, so dots get 15 percent.
    c.Kind = pick < 25   ? script::TCallKind::Line
             : pick < 40 ? script::TCallKind::Dot
             : pick < 55 ? script::TCallKind::Ellipse
             : pick < 65 ? script::TCallKind::Arc
             : pick < 80 ? script::TCallKind::Rectangle
             : pick < 90 ? script::TCallKind::Polygon
                         : script::TCallKind::FloodFill;
    // Even slots are x and odd slots y; all eight are drawn whatever the kind.
    for (int k = 0; k < 8; ++k) c.Args[size_t(k)] = k % 2 ? u(0, 500) : u(0, 600);
    if (c.Kind == script::TCallKind::FloodFill) c.Args[0] = u(1, 599), c.Args[1] = u(1, 499);
    if (c.Kind == script::TCallKind::Polygon)
      for (int k = 0; k < 16; ++k) c.Points.push_back(Point(u(0, 600), u(0, 500)));
    // The mask clears the two low bits, so 0x123457 becomes 0x123454; the level is set separately.
    c.Settings.Pen = uint32_t(u(0, 0xFFFFFF)) & 0xFFFFFC;
    c.Settings.PenLevel = uint8_t(u(0, 3));
    c.Settings.PenWidth = uint8_t(u(1, 8));
    c.Settings.PenStyle = uint8_t(u(0, 19));
    c.Settings.Brush = uint32_t(u(0, 0xFFFFFF)) & 0xFFFFFC;
    c.Settings.BrushLevel = uint8_t(u(1, 3));
    c.Settings.FillStyle = uint8_t(u(0, 15));
    c.Settings.Radius = uint8_t(u(0, 20));
    // Left stays at or below 300 and right at or above 301, so the clip is never empty.
    if (u(0, 3) == 0) c.Settings.Clip = Rect(u(0, 300), u(0, 250), u(301, 601), u(251, 501));
    s.Calls.push_back(c);
  }
  return s;
}
