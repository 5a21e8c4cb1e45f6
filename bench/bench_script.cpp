// Replay speed of session scripts: a seeded session of 1,000 calls (dots,
// lines, ellipses, arcs, rectangles, polygons and fills, with their
// settings) on the exerciser's 601 x 501 sheet, read from its text and
// replayed, against the same calls drawn directly on TCorvex. Items per
// second are calls per second.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "SeededSession.h"
#include "script/Script.h"

namespace {

using script::TCall;
using script::TCallKind;

constexpr int kCalls = 1000;

script::TScript Session(uint64_t seed) { return SeededSession(seed, kCalls); }

class Sheets {
 public:
  Sheets() {
    for (TCorvex* s : {&Empty, &Work}) {
      s->SetWidth(601);
      s->SetHeight(501);
    }
    script::DrawEmptySheet(Empty);
  }
  // Rows are stored bottom-up, so row 500 has the lowest address and one copy of 301,101 pixels
  // from there restores the whole sheet.
  void Reset() { std::copy_n(Empty.ScanLine(500), 601 * 501, Work.ScanLine(500)); }
  TCorvex Empty, Work;
};

// The calls as a program would make them, without the script library.
void DrawDirectly(const script::TScript& s, TCorvex& w) {
  for (const TCall& c : s.Calls) {
    const auto& a = c.Args;
    const script::TSettings& t = c.Settings;
    w.SetPenLevel(t.PenLevel);
    w.SetPenColor(PixelWordToTColor(t.Pen));
    w.SetPenWidth(t.PenWidth);
    w.SetPenStyle(t.PenStyle);
    w.SetBrushLevel(t.BrushLevel);
    w.SetBrushColor(PixelWordToTColor(t.Brush));
    w.SetFillStyle(t.FillStyle);
    // Set on every call, because a clip left from the previous call would otherwise cut this one.
    w.SetClipRect(t.Clip ? *t.Clip : Rect(0, 0, 601, 501));
    switch (c.Kind) {
      case TCallKind::Dot: w.Dot(a[0], a[1]); break;
      case TCallKind::Line: w.Line(a[0], a[1], a[2], a[3]); break;
      case TCallKind::Ellipse: w.Ellipse(a[0], a[1], a[2], a[3]); break;
      case TCallKind::Arc: w.Arc(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]); break;
      case TCallKind::Rectangle: w.Rectangle(a[0], a[1], a[2], a[3], t.Radius); break;
      case TCallKind::Polygon: w.Polygon(c.Points); break;
      case TCallKind::FloodFill: w.FloodFill(a[0], a[1]); break;
      default: break;
    }
  }
}

// The text is written once, untimed; each iteration pays for parsing it as well as drawing.
void Replay(benchmark::State& st) {
  const std::string text = script::WriteScript(Session(7));
  Sheets sheets;
  for (auto _ : st) {
    // Fills depend on what is already drawn, so each pass starts from the empty sheet. Direct pays
    // for the same copy, which keeps the two comparable.
    sheets.Reset();
    script::Replay(script::ReadScript(text), sheets.Work);
    benchmark::DoNotOptimize(sheets.Work.ScanLine(0));
  }
  st.SetItemsProcessed(st.iterations() * kCalls);
}

// The calls stay in memory as structures, so the gap to Replay is the cost of parsing and the
// script library.
void Direct(benchmark::State& st) {
  const script::TScript calls = Session(7);
  Sheets sheets;
  for (auto _ : st) {
    sheets.Reset();
    DrawDirectly(calls, sheets.Work);
    benchmark::DoNotOptimize(sheets.Work.ScanLine(0));
  }
  st.SetItemsProcessed(st.iterations() * kCalls);
}

// Reading alone: the share of the replay that is the text.
void ReadOnly(benchmark::State& st) {
  const std::string text = script::WriteScript(Session(7));
  for (auto _ : st) benchmark::DoNotOptimize(script::ReadScript(text));
  st.SetItemsProcessed(st.iterations() * kCalls);
}

// The check step alone: the whole text read, no call kept.
void CheckOnly(benchmark::State& st) {
  const std::string text = script::WriteScript(Session(7));
  for (auto _ : st) benchmark::DoNotOptimize(script::TCheckedScript(text).CallCount());
  st.SetItemsProcessed(st.iterations() * kCalls);
}

// Checked, then drawn a call at a time from the text, as corvex-render does.
void CheckAndReplay(benchmark::State& st) {
  const std::string text = script::WriteScript(Session(7));
  Sheets sheets;
  for (auto _ : st) {
    sheets.Reset();
    script::Replay(script::TCheckedScript(text), sheets.Work);
    benchmark::DoNotOptimize(sheets.Work.ScanLine(0));
  }
  st.SetItemsProcessed(st.iterations() * kCalls);
}

}  // namespace

BENCHMARK(Replay)->Name("session of 1000 calls/Replay")->Unit(benchmark::kMillisecond);
BENCHMARK(Direct)->Name("session of 1000 calls/Direct")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadOnly)->Name("session of 1000 calls/Read")->Unit(benchmark::kMillisecond);
BENCHMARK(CheckOnly)->Name("session of 1000 calls/Check")->Unit(benchmark::kMillisecond);
BENCHMARK(CheckAndReplay)
    ->Name("session of 1000 calls/Check and replay")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
