// Fuzz target: the drawing surface. The input is decoded front to back into
// a sequence of calls on two small TCorvex surfaces (a drawing and a source
// for PutPicture), from the table of calls in tests/support/SurfaceCalls.h:
// resizes, every setter and public field with any value, the span layer,
// dots, lines, polygons, ellipses, arcs, rectangles, fill styles, flood
// fills, pixel access, picture copies and the toolkit canvas. Coordinates
// come from near the edges, from the 16-bit boundaries and from the whole
// 32-bit range. Each call's first byte picks it: bit 7 the surface it draws
// on, the rest modulo 30 its entry in kSurfaceCalls, 29 a canvas call that
// the next byte picks from kCanvasCalls.
//
// Each call runs twice: on the fast paths, and on a twin of both surfaces
// on the references; the two must give the same error (or none), the same
// pixels, ChangedRect and ClipRect.
//
// A call may return or raise one of the documented errors (ERangeError,
// EIntOverflow, EZeroDivide; EOutOfResources only for sizes). Anything else
// is a finding, and so is a broken invariant after any call:
//   - every top byte is zero;
//   - ClipRect lies inside the bitmap and is not empty (a surface without
//     pixels has an empty one), RowZero/RowStride address the store;
//   - a clipped operation changed no pixel outside ClipRect, obeyed the
//     level rule, and (Dot, Line, Polygon, Ellipse, Arc, Rectangle, with
//     coordinates within +-2048) changed nothing outside the ChangedRect it
//     reports;
//   - PutPicture left its source untouched.
// A finding prints the calls that led to it, as statements that replay it.
// Set CORVEX_FUZZ_TRACE=1 to print every decoded call as it runs, with its
// time.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "support/SurfaceCalls.h"
#include "surface/SpanLayer.h"
#include "toolkit/graphics/Exceptions.h"

namespace {

using calls::Call;
using calls::Kind;

// Calls per input.
constexpr int kMaxCalls = 256;

const bool kTrace = std::getenv("CORVEX_FUZZ_TRACE") != nullptr;

std::string RectText(const TRect& r) {
  return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
         std::to_string(r.Right) + "," + std::to_string(r.Bottom) + ")";
}

bool Inside(const TRect& r, int32_t x, int32_t y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

class Session {
 public:
  explicit Session(calls::ByteSource& in) : in(in) {
    for (TCorvex* s : {&drawing, &source, &twinDrawing, &twinSource}) FillBitmap(*s, 0x00FFFFFF);
    replay = {"FillBitmap(drawing, 0x00FFFFFF);", "FillBitmap(source, 0x00FFFFFF);"};
  }

  void Run() {
    for (int n = 0; n < kMaxCalls && !in.Empty(); ++n) Step();
  }

 private:
  void Step() {
    const uint8_t code = in.Byte();
    const int entry = (code & 0x7F) % 30;
    const calls::CallType& type =
        entry < 29 ? calls::kSurfaceCalls[entry] : calls::kCanvasCalls[in.Byte() % 9];
    const Call call = calls::Decode(type, in, scene, code & 0x80);
    if (call.skip) return;
    const std::string line = calls::Print(call);
    replay.push_back(line);
    if (kTrace) std::fprintf(stderr, "%s\n", line.c_str());
    TCorvex& t = call.onSource ? scene.source : scene.drawing;
    const std::vector<uint32_t> before =
        type.kind == Kind::Clipped ? calls::Pixels(t) : std::vector<uint32_t>();
    const auto started = std::chrono::steady_clock::now();
    // The same call on the fast paths and, on a twin of both surfaces, on
    // the references: the same error (or none), pixels and rectangles.
    const std::string error = Apply(scene, call, type, CorvexPath::Fast);
    const std::string referenceError = Apply(twin, call, type, CorvexPath::Reference);
    if (error != referenceError)
      Finding("the fast path " + Outcome(error) + ", the reference " + Outcome(referenceError));
    ComparePaths(scene.drawing, twin.drawing, "drawing");
    ComparePaths(scene.source, twin.source, "source");
    const bool returned = error.empty();
    if (kTrace)
      std::fprintf(stderr, "  %lld us\n",
                   (long long)std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now() - started)
                       .count());
    // Lines step their points in single precision from the start, so on
    // very long lines the drift carries the last stamps a few pixels past the
    // end point, and past ChangedRect, which is taken from the end points.
    // Within +-kExact the drift stays below half a pixel.
    constexpr int64_t kExact = 2048;
    if (type.kind == Kind::Clipped && !before.empty())
      CheckClipped(t, before, type.levelRule,
                   type.reportsChange && returned && call.widest <= kExact);
    CheckSurface(scene.drawing, "drawing");
    CheckSurface(scene.source, "source");
  }

  // Makes the call on the path given; the type name of the documented
  // error it raised, or "" when it returned. Any other outcome is a finding.
  std::string Apply(calls::Scene& on, const Call& call, const calls::CallType& type,
                    CorvexPath path) {
    PathScope scope(path);
    try {
      const std::string wrong = calls::Apply(on, call);
      if (!wrong.empty()) Finding(wrong);
      return "";
    } catch (const EOutOfResources& e) {
      if (type.kind != Kind::Size) Finding("raised EOutOfResources: " + e.Message);
      return typeid(e).name();
    } catch (const ERangeError& e) {
      return typeid(e).name();
    } catch (const EIntOverflow& e) {
      return typeid(e).name();
    } catch (const EZeroDivide& e) {
      return typeid(e).name();
    } catch (const std::exception& e) {
      Finding(std::string("raised ") + typeid(e).name() + ": " + e.what());
    } catch (...) {
      Finding("raised an unknown exception");
    }
  }

  static std::string Outcome(const std::string& error) {
    return error.empty() ? "returned" : "raised " + error;
  }

  // The fast surface against its reference twin.
  void ComparePaths(const TCorvex& fast, const TCorvex& reference, const char* which) {
    const std::string where = std::string(which) + ": the fast path and the reference differ";
    if (fast.Width() != reference.Width() || fast.Height() != reference.Height())
      Finding(where + " in size");
    if (fast.ChangedRect() != reference.ChangedRect())
      Finding(where + " in ChangedRect: " + RectText(fast.ChangedRect()) + " and " +
              RectText(reference.ChangedRect()));
    if (fast.ClipRect() != reference.ClipRect()) Finding(where + " in ClipRect");
    for (int32_t y = 0; y < fast.Height() && fast.Width() > 0; ++y)
      for (int32_t x = 0; x < fast.Width(); ++x)
        if (fast.ScanLine(y)[x] != reference.ScanLine(y)[x])
          Finding(where + " at pixel (" + std::to_string(x) + "," + std::to_string(y) + ")");
  }

  [[noreturn]] void Finding(const std::string& what) {
    std::fprintf(stderr, "FINDING: %s\nThe calls that lead to it:\n", what.c_str());
    for (const std::string& line : replay) std::fprintf(stderr, "  %s\n", line.c_str());
    std::fflush(stderr);
    std::abort();
  }

  void CheckSurface(const TCorvex& s, const char* which) {
    const int32_t w = s.Width(), h = s.Height();
    const TRect& c = s.ClipRect();
    const std::string where =
        std::string(which) + " " + std::to_string(w) + "x" + std::to_string(h) + ": ";
    if (w < 0 || h < 0) Finding(where + "negative size");
    const bool hasPixels = w > 0 && h > 0;
    if (c.Left < 0 || c.Top < 0 || c.Right > w || c.Bottom > h || c.Left > c.Right ||
        c.Top > c.Bottom)
      Finding(where + "ClipRect " + RectText(c) + " outside the bitmap");
    if (hasPixels && (c.Left == c.Right || c.Top == c.Bottom))
      Finding(where + "empty ClipRect " + RectText(c));
    if (hasPixels) {
      if (s.RowZero() != reinterpret_cast<const uint8_t*>(s.ScanLine(0)))
        Finding(where + "stale RowZero");
      const int32_t stride = h >= 2 ? int32_t(reinterpret_cast<const uint8_t*>(s.ScanLine(0)) -
                                              reinterpret_cast<const uint8_t*>(s.ScanLine(1)))
                                    : 0;
      if (s.RowStride() != stride)
        Finding(where + "stale RowStride " + std::to_string(s.RowStride()));
    } else if (s.RowZero() != nullptr) {
      Finding(where + "RowZero set on a surface without pixels");
    }
    for (int32_t y = 0; y < h && w > 0; ++y) {
      const uint32_t* row = s.ScanLine(y);
      for (int32_t x = 0; x < w; ++x)
        if (row[x] & ~kColourBits)
          Finding(where + "top byte set at (" + std::to_string(x) + "," + std::to_string(y) + ")");
    }
  }

  // A drawing call (same size before and after) changed no pixel outside
  // ClipRect, none over a pixel of a lower level number when it obeys the
  // level rule, and none outside ChangedRect when it reports one.
  void CheckClipped(const TCorvex& s, const std::vector<uint32_t>& before, bool levelRule,
                    bool reportsChange) {
    const TRect& clip = s.ClipRect();
    const TRect& changed = s.ChangedRect();
    const int32_t w = s.Width();
    for (int32_t y = 0; y < s.Height() && w > 0; ++y) {
      const uint32_t* row = s.ScanLine(y);
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t was = before[size_t(y) * size_t(w) + size_t(x)], now = row[x];
        if (now == was) continue;
        const std::string at = "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") ";
        if (!Inside(clip, x, y)) Finding(at + "outside ClipRect " + RectText(clip) + " changed");
        if (levelRule && (now & 3) > (was & 3))
          Finding(at + "of level " + std::to_string(was & 3) + " overwritten at level " +
                  std::to_string(now & 3));
        if (reportsChange && !Inside(changed, x, y))
          Finding(at + "outside ChangedRect " + RectText(changed) + " changed");
      }
    }
  }

  calls::ByteSource& in;
  TCorvex drawing, source;
  calls::Scene scene{drawing, source};
  TCorvex twinDrawing, twinSource;  // the same calls on the reference paths
  calls::Scene twin{twinDrawing, twinSource};
  std::vector<std::string> replay;  // every call so far, as a statement
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  calls::ByteSource in(data, size);
  Session session(in);
  session.Run();
  return 0;
}
