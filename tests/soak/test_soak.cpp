// The soak of the exerciser window: a seeded stream of at least 100,000 real
// Qt input events — presses, moves and releases anywhere on the window and
// far beyond it, tool buttons, every settings control, Shift held or not,
// Ctrl+P, Ctrl+O, Ctrl+Q and the window's close button — with the open and
// save dialogs answered by good, bad and cancelled files, and the close
// question by Cancel. The window must survive it, every exception it reports
// must be one of the documented ones, and its resident memory must stay flat
// once it has warmed up.
//
// CORVEX_SOAK_SEED and CORVEX_SOAK_EVENTS override the seed and the length;
// CORVEX_SOAK_TRACE=1 prints every action (to find the one before a crash).
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "SoakDriver.h"

namespace {

using namespace soak;
namespace fs = std::filesystem;

long long EnvNumber(const char* name, long long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoll(v, nullptr, 0) : fallback;
}

// A scratch folder with the files the open dialog is answered with.
class PictureFiles {
 public:
  PictureFiles() {
    std::string pattern = (fs::temp_directory_path() / "corvex-soak-XXXXXX").string();
    Dir = mkdtemp(pattern.data());
    WritePattern(File("small.bmp"), 60, 40);
    WritePattern(File("tiny.bmp"), 1, 1);
    WritePattern(File("wide.bmp"), 700, 12);
    // Pictures that cannot be fitted into the area in "full source": they
    // would be 0 pixels high or wide.
    WritePattern(File("thin.bmp"), 1000, 1);
    WritePattern(File("tall.bmp"), 1, 1000);
    // Other encodings through Qt's writer: 24-bit and 8-bit bitmaps, and a
    // PNG under a .bmp name.
    QImage colours(37, 23, QImage::Format_RGB888);
    for (int y = 0; y < colours.height(); ++y)
      for (int x = 0; x < colours.width(); ++x)
        colours.setPixel(x, y, qRgb(x * 7, y * 11, (x ^ y) * 5));
    colours.save(QString::fromStdString(File("rgb24.bmp")), "BMP");
    colours.convertToFormat(QImage::Format_Indexed8)
        .save(QString::fromStdString(File("indexed.bmp")), "BMP");
    colours.save(QString::fromStdString(File("png-inside.bmp")), "PNG");
    // Files that hold no usable picture.
    WriteBytes(File("empty.bmp"), {});
    std::vector<char> garbage(300);
    std::mt19937 bytes(7);
    for (char& b : garbage) b = char(bytes());
    WriteBytes(File("garbage.bmp"), garbage);
    std::vector<char> small = ReadBytes(File("small.bmp"));
    WriteBytes(File("truncated.bmp"), std::vector<char>(small.begin(), small.begin() + 70));
    WriteBytes(File("huge-header.bmp"), HugeHeader(40000, 40000));
    WriteBytes(File("wide-header.bmp"), HugeHeader(40000, 2));
    Saved = File("saved.bmp");
    MissingFolder = (Dir / "no-such-folder" / "saved.bmp").string();
    WriteScripts();
  }
  ~PictureFiles() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  std::string File(const std::string& name) const { return (Dir / name).string(); }

  fs::path Dir;
  std::string Saved, MissingFolder;

 private:
  static void WritePattern(const std::string& path, int width, int height) {
    TBitmap b(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        b.ScanLine(y)[x] = uint32_t((x * 4 & 0xFF) << 16 | (y * 5 & 0xFF) << 8 | 0x40);
    b.SaveToFile(path);
  }
  // The session scripts that "Open session script" is answered with: good
  // ones, one that clears the sheet, and ones that fail at every stage.
  void WriteScripts() const {
    const auto write = [this](const char* name, const std::string& text) {
      WriteBytes(File(name), std::vector<char>(text.begin(), text.end()));
    };
    write("good.cvx",
          "corvex-script 1\nrectangle 40 40 300 200 penwidth=3 brush=#2040C0\n"
          "floodfill 100 100 brush=#C04020 fillstyle=5\nline 0 0 600 500 pen=#00FF00 penwidth=9\n");
    write("clear.cvx", "corvex-script 1\nclear\nellipse 100 100 500 400 brush=#808000\n");
    write("picture.cvx", "corvex-script 1\npicture 200 100 400 300 file=\"small.bmp\" sha256=" +
                             script::FileSha256(File("small.bmp")) + "\n");
    write("version-only.cvx", "corvex-script 1\n");
    write("typo.cvx", "corvex-script 1\nline 1 1 100 100\nelipse 1 1 9 9\n");
    write("raises.cvx", "corvex-script 1\nline 1 1 100 100\nline 0 0 90000 0\n");
    write("missing-picture.cvx", "corvex-script 1\npicture 0 0 50 50 file=\"none.bmp\" sha256=" +
                                     std::string(64, '0') + "\n");
    write("empty.cvx", "");
  }
  static void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  static std::vector<char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  }
  // A 32-bit bitmap header claiming width x height pixels, with no pixels.
  static std::vector<char> HugeHeader(int32_t width, int32_t height) {
    std::vector<char> h(54, 0);
    auto put32 = [&](int at, uint32_t v) {
      for (int i = 0; i < 4; ++i) h[at + i] = char(v >> (8 * i));
    };
    h[0] = 'B';
    h[1] = 'M';
    put32(2, 54 + uint32_t(width) * uint32_t(height) * 4u);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    h[26] = 1;
    h[28] = 32;
    return h;
  }
};

// The seeded user. Each action is a short gesture of a few events.
class SeededUser {
 public:
  SeededUser(TForm1* form, InputDriver& input, const PictureFiles& files, uint64_t seed)
      : F(form), In(input), Files(files), Rng(seed) {}

  void Act() {
    const int pick = Uniform(0, 99);
    if (pick < 38) return DrawingGesture();
    if (pick < 42) return DoubleClick();
    if (pick < 56) return Hover();
    if (pick < 68) return ToolButton();
    if (pick < 86) return Setting();
    if (pick < 92) return ClickAnywhere();
    if (pick < 95) return StrayRelease();
    if (pick < 97) return UndoAfterDrag();
    return KeyStroke();
  }

  // Lets go of every button still held.
  void LetGo() {
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
      if (In.HeldButtons() & b) In.Release(Last, b, Qt::NoModifier);
  }

  DialogAnswer Answer(DialogKind kind) {
    const int pick = Uniform(0, 99);
    if (kind == DialogKind::OpenScript) {
      static const char* const kScripts[] = {
          "good.cvx", "good.cvx",   "clear.cvx",           "picture.cvx", "version-only.cvx",
          "typo.cvx", "raises.cvx", "missing-picture.cvx", "empty.cvx"};
      if (pick < 10) return {false, {}};
      return {true, Files.File(kScripts[Uniform(0, int(std::size(kScripts)) - 1)])};
    }
    if (kind == DialogKind::Save) {
      if (pick < 55) return {true, Files.Saved};
      if (pick < 65) return {true, Files.File("other.bmp")};
      if (pick < 80) return {true, Files.MissingFolder};
      return {false, {}};
    }
    static const char* const kOpen[] = {
        "small.bmp",       "small.bmp",       "tiny.bmp",  "wide.bmp",    "rgb24.bmp",
        "indexed.bmp",     "png-inside.bmp",  "empty.bmp", "garbage.bmp", "truncated.bmp",
        "huge-header.bmp", "wide-header.bmp", "thin.bmp",  "tall.bmp"};
    if (pick < 10) return {false, {}};
    if (pick < 18 && fs::exists(Files.Saved)) {
      // The drawing, saved earlier, as it is now: a copy of its own, since
      // later saves replace the file and the session's script names the
      // picture by its bytes.
      const std::string copy = Files.File("saved-" + std::to_string(++SavedCopies) + ".bmp");
      fs::copy_file(Files.Saved, copy, fs::copy_options::overwrite_existing);
      return {true, copy};
    }
    return {true, Files.File(kOpen[Uniform(0, int(std::size(kOpen)) - 1)])};
  }

  bool Trace = false;
  long long PointUndoChecks = 0, CornerUndoChecks = 0;  // drags undone (and redone) and checked
  std::vector<std::string> UndoFaults;                  // what undo or redo did not bring back
  std::map<std::string, long long> SettingClicks;       // gestures per settings control
  long long NoButtonChecks = 0;                // hovers checked for a drag with no button held
  std::vector<std::string> DragsWithNoButton;  // tools found dragging all the same
  int SavedCopies = 0;

 private:
  // --- Random choices ---
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Rng); }
  bool Chance(int percent) { return Uniform(0, 99) < percent; }
  // Magnitudes spread evenly over the decades up to `limit`.
  double Far(double limit) {
    const double m =
        std::pow(10.0, std::uniform_real_distribution<double>(3.0, std::log10(limit))(Rng));
    return Chance(50) ? -m : m;
  }
  Qt::KeyboardModifiers Mods() {
    Qt::KeyboardModifiers m;
    if (Chance(35)) m |= Qt::ShiftModifier;
    if (Chance(4)) m |= Qt::ControlModifier;
    if (Chance(2)) m |= Qt::AltModifier;
    return m;
  }
  Qt::MouseButton Button() {
    const int pick = Uniform(0, 99);
    return pick < 85 ? Qt::LeftButton : pick < 95 ? Qt::RightButton : Qt::MiddleButton;
  }

  // A point in the drawing area's coordinates: mostly on it, some on the
  // points the tools react to, some around its edges, some far away.
  QPointF AreaPoint() {
    const int pick = Uniform(0, 99);
    if (pick < 55) return QPointF(Uniform(0, 600), Uniform(0, 500));
    if (pick < 70) {
      const QPointF hot = HotPoint();
      return hot + QPointF(Uniform(-6, 6), Uniform(-6, 6));
    }
    if (pick < 85) return QPointF(Uniform(-60, 660), Uniform(-60, 560));
    if (pick < 95)
      return QPointF(Chance(50) ? Far(1e7) : Uniform(0, 600),
                     Chance(50) ? Far(1e7) : Uniform(0, 500));
    // Fractional positions, as a scaled screen reports them.
    return QPointF(Uniform(-20, 620) + Uniform(1, 99) / 100.0,
                   Uniform(-20, 520) + Uniform(1, 99) / 100.0);
  }
  // Corners of the clip rectangle (the picture tool's handles), the
  // polygon's points, the current shape's start.
  QPointF HotPoint() {
    const TToolController& c = F->Controller;
    switch (Uniform(0, 5)) {
      case 0: return QPointF(c.ClipArea.Left, c.ClipArea.Top);
      case 1: return QPointF(c.ClipArea.Right, c.ClipArea.Bottom);
      case 2: return QPointF(c.ClipArea.Right, c.ClipArea.Top);
      case 3: return QPointF(c.ClipArea.Left, c.ClipArea.Bottom);
      case 4: {
        const TPoint p = c.PolyPoints[Uniform(0, 15)];
        return QPointF(p.X, p.Y);
      }
      default: return QPointF(c.StartX, c.StartY);
    }
  }
  // Any 32-bit coordinate, the edges of the checked ranges most of all.
  double Extreme() {
    static const double kEdges[] = {INT_MIN,
                                    INT_MIN + 1.0,
                                    INT_MIN + 9.0,
                                    -1073741824.0,
                                    -65536,
                                    -32769,
                                    -32768,
                                    -32767,
                                    -16384,
                                    -1,
                                    0,
                                    1,
                                    16383,
                                    32767,
                                    32768,
                                    32769,
                                    65535,
                                    1073741824.0,
                                    INT_MAX - 5.0,
                                    INT_MAX - 4.0,
                                    INT_MAX};
    if (Chance(70)) return kEdges[Uniform(0, int(std::size(kEdges)) - 1)];
    return std::floor(Far(2.0e9));
  }
  QPointF ExtremePoint() {
    return QPointF(Chance(70) ? Extreme() : Uniform(0, 600),
                   Chance(70) ? Extreme() : Uniform(0, 500));
  }

  void Log(const char* what, QPointF p = {}) {
    if (Trace) std::printf("[soak] %lld %s %.2f %.2f\n", In.Events, what, p.x(), p.y());
  }

  // --- Actions ---

  // Press on or off the drawing area, drag about (out of the window too),
  // release where the drag ended or elsewhere. A quarter of the gestures go
  // straight to the area's widget, as a captured pointer reports, with
  // coordinates from the whole 32-bit range.
  void DrawingGesture() {
    const bool direct = Chance(25);
    TControl* area = F->PaintBox1;
    const Qt::MouseButton button = Button();
    Qt::KeyboardModifiers mods = Mods();
    QPointF p = direct && Chance(25) ? ExtremePoint() : AreaPoint();
    Log(direct ? "direct drag from" : "drag from", p);
    if (direct) {
      In.DirectMove(area, p, mods);
      In.DirectPress(area, p, button, mods);
    } else {
      Last = In.InForm(area, p);
      In.Move(Last, mods);
      In.Press(Last, button, mods);
    }
    const int moves = Chance(15) ? 0 : Uniform(1, Chance(20) ? 40 : 10);
    for (int i = 0; i < moves; ++i) {
      if (Chance(10)) mods ^= Qt::ShiftModifier;  // Shift goes down or up mid-drag
      const int step = Uniform(0, 99);
      if (step < 60)
        p += QPointF(Uniform(-25, 25), Uniform(-25, 25));
      else if (step < 90)
        p = AreaPoint();
      else
        p = direct ? ExtremePoint() : QPointF(Far(1e7), Far(1e7));
      if (direct) {
        In.DirectMove(area, p, mods);
      } else {
        Last = In.InForm(area, p);
        In.Move(Last, mods);
      }
      if (!direct && Chance(2)) Chord(button, mods);
      if (i % 8 == 7) ExerciserWindow::Settle();  // paints catch up now and then, as on a screen
    }
    if (!direct && Chance(2)) return;  // the button stays down until a stray release
    if (Chance(15))
      p = Chance(50) ? AreaPoint() : direct ? ExtremePoint() : QPointF(Far(1e7), Far(1e7));
    if (direct) {
      In.DirectRelease(area, p, button, mods);
    } else {
      Last = In.InForm(area, p);
      In.Release(Last, button, mods, Chance(8));
    }
  }

  // A second button goes down and up while the first is held.
  void Chord(Qt::MouseButton held, Qt::KeyboardModifiers mods) {
    Qt::MouseButton other = held == Qt::LeftButton ? Qt::RightButton : Qt::LeftButton;
    Log("chord", Last);
    In.Press(Last, other, mods);
    if (Chance(50)) {
      Last += QPointF(Uniform(-30, 30), Uniform(-30, 30));
      In.Move(Last, mods);
    }
    In.Release(Last, other, mods);
  }

  // The pointer wanders with no button held: the polygon and picture tools
  // mark what is under it. Now and then a held button went up where the
  // window never heard of it. Moves with no button held never drag.
  void Hover() {
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
      if ((In.HeldButtons() & b) && Chance(50)) In.LoseRelease(b);
    const int moves = Uniform(1, 20);
    for (int i = 0; i < moves; ++i) {
      Last = In.InForm(F->PaintBox1, Chance(50)
                                         ? AreaPoint()
                                         : HotPoint() + QPointF(Uniform(-8, 8), Uniform(-8, 8)));
      In.Move(Last, Mods());
    }
    // The last move is on the area, so the area hears of it.
    Last = In.InForm(F->PaintBox1, QPointF(Uniform(0, 600), Uniform(0, 500)));
    In.Move(Last, Mods());
    if (In.HeldButtons() != Qt::NoButton || In.DirectHeldButtons() != Qt::NoButton) return;
    ExerciserWindow::Settle();
    const TToolController& c = F->Controller;
    bool dragging = false;
    switch (c.CurrentTool) {
      case ToolClipRect:
      case ToolLine:
      case ToolEllipse:
      case ToolRectangle: dragging = c.ToolState != BandIdle; break;
      case ToolArc: dragging = c.ToolState == ArcDraggingEnd; break;
      case ToolPolygon:
      case ToolPicture: dragging = c.ToolState == PointerDragging; break;
      default: break;
    }
    ++NoButtonChecks;
    if (dragging && DragsWithNoButton.size() < 10)
      DragsWithNoButton.push_back("after " + std::to_string(In.Events) + " events: tool " +
                                  std::to_string(c.CurrentTool) + " in state " +
                                  std::to_string(c.ToolState));
  }

  // Two or three presses within the double-click time, a few pixels apart,
  // on the drawing area or a tool button; now and then the last press drags.
  void DoubleClick() {
    const bool onBar = Chance(15);
    QPointF p;
    if (onBar) {
      const TRect r = F->mainbtn->GetBtnRect(uint8_t(Uniform(0, 9)));
      p = In.InForm(F->mainbtn,
                    QPointF(Uniform(r.Left, r.Right - 1), Uniform(r.Top, r.Bottom - 1)));
    } else {
      p = In.InForm(F->PaintBox1,
                    Chance(50) ? QPointF(Uniform(0, 600), Uniform(0, 500)) : HotPoint());
    }
    Log("double click", p);
    const Qt::MouseButton button = Chance(90) ? Qt::LeftButton : Button();
    const Qt::KeyboardModifiers mods = Mods();
    Last = p;
    In.Move(Last, mods);
    const int presses = Chance(20) ? 3 : 2;
    for (int i = 0; i < presses; ++i) {
      In.Press(Last, button, mods);
      if (i == presses - 1 && Chance(30)) {
        for (int k = Uniform(1, 6); k > 0; --k) {
          Last += QPointF(Uniform(-20, 20), Uniform(-20, 20));
          In.Move(Last, mods);
        }
      }
      In.Release(Last, button, mods, /*doubleClickGap=*/i < presses - 1);
      if (i < presses - 1) {
        Last += QPointF(Uniform(-3, 3), Uniform(-3, 3));
        In.Move(Last, mods);
      }
    }
  }

  // One of the ten tool buttons; now and then the press slides off the
  // button or onto another one before the release.
  void ToolButton() {
    static const int kWeights[10] = {3, 10, 10, 12, 12, 12, 12, 9, 10, 4};
    int pick = Uniform(0, 93), n = 0;
    while (pick >= kWeights[n]) pick -= kWeights[n++];
    const TRect r = F->mainbtn->GetBtnRect(uint8_t(n));
    QPointF at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    if (Chance(30))
      at = QPointF(Uniform(r.Left - 3, r.Right + 2), Uniform(r.Top - 3, r.Bottom + 2));
    Log("tool button", QPointF(n, 0));
    Last = In.InForm(F->mainbtn, at);
    const Qt::MouseButton button = Chance(90) ? Qt::LeftButton : Button();
    In.Move(Last, Mods());
    In.Press(Last, button, Mods());
    if (Chance(10)) {
      Last = In.InForm(F->mainbtn, QPointF(Uniform(-20, 830), Uniform(-20, 70)));
      In.Move(Last, Qt::NoModifier);
    }
    In.Release(Last, button, Qt::NoModifier);
  }

  // A click on one of the settings controls, sometimes a burst of them.
  void Setting() {
    QWidget* target = nullptr;
    QPointF at;
    const int pick = Uniform(0, 13);
    TUpDown* const upDowns[] = {F->penwidthUD,   F->penstyleUD, F->penlevelUD, F->arrowstyleUD,
                                F->brushlevelUD, F->radiusUD,   F->fillstyleUD};
    if (pick < 7) {
      TUpDown* u = upDowns[pick];
      const bool up = Chance(50);
      target = up ? u->UpButton() : u->DownButton();
      Control = u->Name + (up ? " up" : " down");
      at = QPointF(target->rect().center());
    } else if (pick < 10) {
      TCheckBox* const boxes[] = {F->arr1check, F->arr2check, F->brushcheck};
      TCheckBox* box = boxes[pick - 7];
      target = box->Widget();
      Control = box->Name;
      at = Chance(85) ? QPointF(6, box->Height() / 2)
                      : QPointF(Uniform(0, box->Width() - 1), Uniform(0, box->Height() - 1));
    } else if (pick < 12) {
      TRadioGroup* group = pick == 10 ? F->stretchgroup : F->fillpatgroup;
      const int item = Uniform(0, 1);
      target = group->ItemButton(item);
      Control = group->Name + " " + std::to_string(item);
      at = QPointF(6, 6);
    } else {
      Tkwo7ColorPicker* picker = pick == 12 ? F->kwo7ColorPicker1 : F->kwo7ColorPicker2;
      target = picker->Widget();
      Control = picker->Name;
      at = QPointF(Uniform(0, picker->Width() - 1), Uniform(0, picker->Height() - 1));
    }
    Log("setting", QPointF(pick, 0));
    SettingClicks[Control] += 1;
    const int clicks = Chance(20) ? Uniform(2, 12) : 1;
    Last = In.InForm(target, at);
    In.Move(Last, Qt::NoModifier);
    for (int i = 0; i < clicks; ++i) {
      const Qt::KeyboardModifiers mods = Chance(85) ? Qt::KeyboardModifiers() : Mods();
      In.Press(Last, Qt::LeftButton, mods);
      In.Release(Last, Qt::LeftButton, mods);
    }
  }

  // A click anywhere on the window or just beside it: labels, frames, the
  // previews, the gaps between controls.
  void ClickAnywhere() {
    Last = QPointF(Uniform(-10, 930), Uniform(-10, 605));
    Log("click", Last);
    const Qt::MouseButton button = Button();
    const Qt::KeyboardModifiers mods = Mods();
    In.Move(Last, mods);
    In.Press(Last, button, mods);
    In.Release(Last, button, mods, Chance(20));
  }

  // A release with no press before it, on the area or off it (and the end
  // of a press that was left held).
  void StrayRelease() {
    const Qt::MouseButton button = In.HeldButtons() & Qt::LeftButton ? Qt::LeftButton : Button();
    Log("stray release");
    if (Chance(50)) {
      In.DirectRelease(F->PaintBox1, Chance(50) ? AreaPoint() : ExtremePoint(), button, Mods());
    } else {
      Last = In.InForm(F->PaintBox1, AreaPoint());
      In.Release(Last, button, Mods());
    }
  }

  // What a drag changes and undo must bring back: the drawing, and the
  // tool state it shows (the polygon's points, the picture's rectangle).
  struct Shown {
    std::vector<uint32_t> Work;
    std::array<TPoint, 16> PolyPoints;
    TRect ClipArea;
    bool ClipActive;
    bool operator==(const Shown&) const = default;
  };
  Shown Now() const {
    const TToolController& c = F->Controller;
    const TBitmap& w = *c.WorkSurface;
    Shown s{{}, c.PolyPoints, c.ClipArea, c.ClipActive};
    for (int y = 0; y < w.Height(); ++y)
      s.Work.insert(s.Work.end(), w.ScanLine(y), w.ScanLine(y) + w.Width());
    return s;
  }
  static bool SameWords(const TBitmap& a, const TBitmap& b) {
    for (int y = 0; y < a.Height(); ++y)
      if (!std::equal(a.ScanLine(y), a.ScanLine(y) + a.Width(), b.ScanLine(y))) return false;
    return true;
  }
  void Check(bool same, const char* what) {
    if (!same && UndoFaults.size() < 10)
      UndoFaults.push_back("after " + std::to_string(In.Events) + " events: " + what);
  }
  void PressTool(int n) {
    const TRect r = F->mainbtn->GetBtnRect(uint8_t(n));
    Last = In.InForm(F->mainbtn, QPointF((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    In.Move(Last, Qt::NoModifier);
    In.Press(Last, Qt::LeftButton, Qt::NoModifier);
    In.Release(Last, Qt::LeftButton, Qt::NoModifier);
    ExerciserWindow::Settle();
  }

  // A polygon point or a picture corner dragged, then Ctrl+Z, and redo
  // now and then: undo gives back the drawing with the points or the
  // corners as they were, redo as the drag left them, and the screen
  // shows the drawing.
  void UndoAfterDrag() {
    const TToolController& c = F->Controller;
    if (In.HeldButtons() != Qt::NoButton || In.DirectHeldButtons() != Qt::NoButton) return;
    bool picture = Chance(50);
    if (picture && c.CurrentTool != ToolPicture) PressTool(ToolPicture);  // the dialog answers
    picture = picture && c.CurrentTool == ToolPicture && c.Picture;
    if (!picture && c.CurrentTool != ToolPolygon) PressTool(ToolPolygon);
    if (c.ToolState != 0) return;
    QPointF p;
    if (picture) {
      const bool left = Chance(50), top = Chance(50);
      p = QPointF(left ? c.ClipArea.Left : c.ClipArea.Right,
                  top ? c.ClipArea.Top : c.ClipArea.Bottom);
    } else {
      const TPoint q = c.PolyPoints[Uniform(0, 15)];
      p = QPointF(q.X, q.Y);
    }
    Log("undo after a drag from", p);
    Last = In.InForm(F->PaintBox1, p);
    In.Move(Last, Qt::ShiftModifier);  // single pixels: the point itself
    ExerciserWindow::Settle();
    if (picture ? c.HandleCode == 0 : !c.PolyHover) return;  // out of reach, or another point's
    const Shown before = Now();
    const size_t lines = c.Session.Lines().size();
    In.Press(Last, Qt::LeftButton, Qt::NoModifier);
    for (int i = Uniform(1, 6); i > 0; --i) {
      p += QPointF(Uniform(-60, 60), Uniform(-60, 60));
      Last = In.InForm(F->PaintBox1,
                       QPointF(std::clamp(p.x(), 0.0, 600.0), std::clamp(p.y(), 0.0, 500.0)));
      In.Move(Last, Qt::NoModifier);
    }
    In.Release(Last, Qt::LeftButton, Qt::NoModifier);
    ExerciserWindow::Settle();
    if (c.Session.Lines().size() == lines) return;  // the drag made no step
    const Shown after = Now();
    ++(picture ? CornerUndoChecks : PointUndoChecks);
    In.Key(Qt::Key_Z, Qt::ControlModifier);
    ExerciserWindow::Settle();
    Check(Now() == before, "undo of a drag did not bring back the drawing and its points");
    Check(c.Session.Lines().size() == lines, "undo of a drag left its lines in the script");
    if (!c.ClipActive)
      Check(SameWords(*c.DisplaySurface, *c.WorkSurface),
            "the display differs from the drawing after undo");
    if (Chance(50)) {
      if (Chance(50))
        In.Key(Qt::Key_Y, Qt::ControlModifier);
      else
        In.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
      ExerciserWindow::Settle();
      Check(Now() == after, "redo of a drag did not bring back the drawing and its points");
    }
  }

  // Ctrl+P saves through the dialog, Ctrl+O draws a script and Ctrl+M opens
  // or closes the magnifier; the other keys do nothing to the drawing
  // (Space or an arrow may work a focused control). Ctrl+Q, or the window's
  // close button, asks the close question, answered Cancel: only while the
  // drawing has changed, since without a change the window would close.
  void KeyStroke() {
    struct Stroke {
      Qt::Key key;
      Qt::KeyboardModifiers mods;
    };
    static const Stroke kStrokes[] = {
        {Qt::Key_P, Qt::ControlModifier},
        {Qt::Key_P, Qt::ControlModifier},
        {Qt::Key_P, Qt::ControlModifier},
        {Qt::Key_P, Qt::NoModifier},
        {Qt::Key_P, Qt::ShiftModifier},
        {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_P, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_M, Qt::ControlModifier},
        {Qt::Key_O, Qt::ControlModifier},
        {Qt::Key_O, Qt::ControlModifier},
        {Qt::Key_Q, Qt::ControlModifier},
        {Qt::Key_Q, Qt::NoModifier},  // stands for the close button
        {Qt::Key_Escape, Qt::NoModifier},
        {Qt::Key_Space, Qt::NoModifier},
        {Qt::Key_Up, Qt::NoModifier},
        {Qt::Key_Down, Qt::NoModifier},
        {Qt::Key_Tab, Qt::NoModifier},
        {Qt::Key_Return, Qt::NoModifier},
    };
    const Stroke& s = kStrokes[Uniform(0, int(std::size(kStrokes)) - 1)];
    if (s.key == Qt::Key_Q) {
      if (!F->DrawingChanged()) return;
      if (s.mods == Qt::NoModifier) {
        Log("close button");
        F->Widget()->close();
        return;
      }
    }
    Log("key", QPointF(s.key, int(s.mods)));
    In.Key(s.key, s.mods);
  }

  TForm1* F;
  InputDriver& In;
  const PictureFiles& Files;
  std::mt19937_64 Rng;
  QPointF Last;         // where the window-system pointer is
  std::string Control;  // the control of the current settings gesture
};

// Reports raised while every point the tools hold, and the last event's
// position, lay near the drawing area: those come from settings, files or
// the tools' own arithmetic rather than from far coordinates, and are
// listed with the state they were raised in.
class NearAreaReports {
 public:
  void Record(const std::exception& e, const TToolController& c, const InputDriver& input) {
    const auto near = [](double v) { return v > -1000 && v < 1600; };
    const double points[] = {
        double(c.MouseX),          double(c.MouseY),       double(c.StartX),
        double(c.StartY),          double(c.EndX),         double(c.EndY),
        double(c.ArcFromX),        double(c.ArcFromY),     double(c.ArcToX),
        double(c.ArcToY),          double(c.GuideX),       double(c.GuideY),
        double(c.ClipArea.Left),   double(c.ClipArea.Top), double(c.ClipArea.Right),
        double(c.ClipArea.Bottom), input.LastPosition.x(), input.LastPosition.y()};
    if (!std::all_of(std::begin(points), std::end(points), near)) return;
    for (const TPoint& p : c.PolyPoints)
      if (!near(p.X) || !near(p.Y)) return;
    const char* documented = DocumentedKind(e);
    const std::string kind = documented ? documented : TypeName(e);
    ++FByKind[kind];
    if (FSamples[kind].size() >= 3) return;
    char line[512];
    std::snprintf(line, sizeof line,
                  "after %lld events, tool %d state %d mouse (%d,%d) start (%d,%d) end (%d,%d) "
                  "clip (%d,%d,%d,%d)%s "
                  "pen width %d picture %dx%d: %s",
                  input.Events, c.CurrentTool, c.ToolState, c.MouseX, c.MouseY, c.StartX, c.StartY,
                  c.EndX, c.EndY, c.ClipArea.Left, c.ClipArea.Top, c.ClipArea.Right,
                  c.ClipArea.Bottom, c.ClipActive ? " active" : "", c.CurPenWidth,
                  c.Picture ? c.Picture->Width() : 0, c.Picture ? c.Picture->Height() : 0,
                  e.what());
    FSamples[kind].push_back(line);
  }
  void Print() const {
    for (const auto& [kind, count] : FByKind) {
      std::printf("[soak]   reported with every point near the area: %s %lld\n", kind.c_str(),
                  count);
      for (const std::string& line : FSamples.at(kind))
        std::printf("[soak]     %s\n", line.c_str());
    }
  }

 private:
  std::map<std::string, long long> FByKind;
  std::map<std::string, std::vector<std::string>> FSamples;
};

// What must hold after any sequence of events.
struct InvariantCheck {
  long long checks = 0;
  std::vector<std::string> failures;

  void Run(TForm1* form, long long event) {
    ++checks;
    const TToolController& c = form->Controller;
    const auto fail = [&](const std::string& what) {
      if (failures.size() < 20)
        failures.push_back("after " + std::to_string(event) + " events: " + what);
    };
    const auto topBytes = [&](const char* name, const TBitmap* b) {
      if (b && NonZeroTopBytes(*b))
        fail(std::string(name) + " has pixels with a non-zero top byte");
    };
    topBytes("WorkSurface", c.WorkSurface.get());
    topBytes("DisplaySurface", c.DisplaySurface.get());
    topBytes("Picture", c.Picture.get());
    topBytes("LinePreview", form->LinePreview.get());
    topBytes("FillPreview", form->FillPreview.get());
    topBytes("the drawing area's screen", &form->PaintBox1->ScreenImage());
    const TRect clip = c.WorkSurface->ClipRect();
    if (clip.Left < 0 || clip.Top < 0 || clip.Right > 601 || clip.Bottom > 501 ||
        clip.Left >= clip.Right || clip.Top >= clip.Bottom)
      fail("WorkSurface's clip rectangle is empty or leaves the bitmap");
    // Every control's value is the setting it stands for.
    if (c.CurPenWidth != form->penwidthUD->Position()) fail("CurPenWidth differs from penwidthUD");
    if (c.CurPenStyle != form->penstyleUD->Position()) fail("CurPenStyle differs from penstyleUD");
    if (c.CurPenLevel != form->penlevelUD->Position()) fail("CurPenLevel differs from penlevelUD");
    if (c.CurBrushLevel != form->brushlevelUD->Position())
      fail("CurBrushLevel differs from brushlevelUD");
    if (c.CurRectRadius != form->radiusUD->Position()) fail("CurRectRadius differs from radiusUD");
    if (c.CurFillStyle != form->fillstyleUD->Position())
      fail("CurFillStyle differs from fillstyleUD");
    const int arrows = form->arrowstyleUD->Position() | (form->arr1check->Checked() ? 0x40 : 0) |
                       (form->arr2check->Checked() ? 0x80 : 0);
    if (c.CurArrowFlags != arrows) fail("CurArrowFlags differs from the arrow controls");
    if (c.CurBrushOn != form->brushcheck->Checked()) fail("CurBrushOn differs from brushcheck");
    if (c.CurFillSize != form->fillpatgroup->ItemIndex())
      fail("CurFillSize differs from fillpatgroup");
    if (c.CurPenColor > 0xFFFFFF || c.CurBrushColor > 0xFFFFFF)
      fail("a colour setting is not an RGB colour");
  }
};

TEST(Soak, ASeededStreamOfAHundredThousandEventsLeavesTheWindowWorkingWithOnlyDocumentedErrors) {
  // One heap for every thread: the file dialog's helper threads would
  // otherwise each keep an arena of their own, whose slack depends on how
  // the threads happened to interleave and hides what the window holds.
  mallopt(M_ARENA_MAX, 1);
  const uint64_t seed = uint64_t(EnvNumber("CORVEX_SOAK_SEED", 0x5EEDC0DE));
  const long long target = EnvNumber("CORVEX_SOAK_EVENTS", 100000);
  const long long rssAt = std::min<long long>(10000, target / 2);
  ExceptionTally tally;
  NearAreaReports near;
  TForm1* form = nullptr;
  InputDriver* sent = nullptr;
  PictureFiles files;
  ExerciserWindow window([&](const std::exception& e) {
    tally.Record(sent ? sent->Events : 0, e);
    if (sent) near.Record(e, form->Controller, *sent);
  });
  form = window.Form;
  InputDriver input(form);
  sent = &input;
  struct Unhook {  // reports while the window closes must not reach a gone driver
    InputDriver*& driver;
    ~Unhook() { driver = nullptr; }
  } unhook{sent};
  SeededUser user(form, input, files, seed);
  user.Trace = EnvNumber("CORVEX_SOAK_TRACE", 0) != 0;
  DialogAnswerer dialogs([&user](DialogKind kind) { return user.Answer(kind); });
  InvariantCheck invariants;

  const auto started = std::chrono::steady_clock::now();
  struct RssReading {
    long long events;
    long kb;
    long long
        pictureKb;  // live data, not a leak: the loaded picture, the undo history and the script
    long heapKb;
  };
  std::vector<RssReading> rss;
  const auto readRss = [&] {
    const TCorvex* picture = form->Controller.Picture.get();
    const TSession& session = form->Controller.Session;
    // Each picture once, however many undo steps share it with the window.
    const long long pictureKb =
        (long long)(session.HeldBytes(picture) + session.ScriptText().size()) / 1024;
    rss.push_back({input.Events, ResidentKb(), pictureKb, HeapInUseKb()});
  };
  long long actions = 0, nextCheck = 1000, nextRss = rssAt;
  std::map<int, long long> eventsByTool;  // events delivered while each tool was selected
  while (input.Events < target) {
    const int tool = form->Controller.CurrentTool;
    const long long before = input.Events;
    user.Act();
    ++actions;
    eventsByTool[tool] += input.Events - before;
    ExerciserWindow::Settle();
    if (input.Events >= nextCheck) {
      invariants.Run(form, input.Events);
      nextCheck += 1000;
    }
    if (input.Events >= nextRss && input.Events < target) {
      readRss();
      nextRss += 10000;
    }
  }
  user.LetGo();
  ExerciserWindow::Settle();
  invariants.Run(form, input.Events);
  readRss();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // The figures, to be quoted.
  std::printf("[soak] seed 0x%llX: %lld events in %lld actions, %.1f s\n", (unsigned long long)seed,
              input.Events, actions, seconds);
  std::printf(
      "[soak] events: %lld presses, %lld moves, %lld releases, %lld key strokes; %lld sent "
      "straight to the "
      "drawing area\n",
      input.Presses, input.Moves, input.Releases, input.Keys, input.Direct);
  std::printf("[soak] events by selected tool:");
  for (const auto& [tool, n] : eventsByTool)
    std::printf(" %s %lld;", tool < int(Captions.size()) ? Captions[tool] : "none", n);
  std::printf("\n");
  std::printf("[soak] settings gestures:");
  for (const auto& [name, n] : user.SettingClicks) std::printf(" %s %lld;", name.c_str(), n);
  std::printf("\n");
  std::printf(
      "[soak] dialogs: %lld open picture, %lld open script, %lld save, %lld close questions, %lld "
      "message boxes\n",
      dialogs.OpenDialogs, dialogs.ScriptDialogs, dialogs.SaveDialogs, dialogs.CloseQuestions,
      dialogs.MessageBoxes);
  std::printf("[soak] exceptions reported: %lld\n", tally.Total);
  for (const auto& [kind, count] : tally.ByKind()) {
    std::printf("[soak]   %-16s %lld\n", kind.c_str(), count);
    for (const std::string& m : tally.Samples().at(kind))
      std::printf("[soak]     e.g. \"%s\"\n", m.c_str());
  }
  near.Print();
  for (const RssReading& r : rss)
    std::printf(
        "[soak] VmRSS after %lld events: %ld kB (heap in use %ld kB, picture, history and script "
        "%lld kB)\n",
        r.events, r.kb, r.heapKb, r.pictureKb);
  std::printf(
      "[soak] drags undone and checked: %lld of polygon points, %lld of picture corners; "
      "faults: %zu\n",
      user.PointUndoChecks, user.CornerUndoChecks, user.UndoFaults.size());
  std::printf(
      "[soak] invariant checks: %lld, failures: %zu; moves with no button held checked %lld times, "
      "found "
      "dragging %zu times\n",
      invariants.checks, invariants.failures.size(), user.NoButtonChecks,
      user.DragsWithNoButton.size());
  std::fflush(stdout);

  EXPECT_GE(input.Events, target);
  for (const Report& r : tally.Undocumented)
    ADD_FAILURE() << "undocumented exception " << r.kind << " after " << r.event
                  << " events: " << r.message;
  EXPECT_EQ(dialogs.MessageBoxes, 0) << "reports go to OnException; no message box may open";
  // Every close was asked about and answered Cancel: the window is still up.
  EXPECT_TRUE(form->Widget()->isVisible());
  if (target >= 100000) {  // a full soak meets each of them many times
    EXPECT_GT(dialogs.ScriptDialogs, 0);
    EXPECT_GT(dialogs.CloseQuestions, 0);
  }
  for (const std::string& f : invariants.failures) ADD_FAILURE() << f;
  for (const std::string& f : user.DragsWithNoButton)
    ADD_FAILURE() << "a move with no button held dragged: " << f;
  EXPECT_GT(user.PointUndoChecks + user.CornerUndoChecks, 0) << "no drag was undone";
  for (const std::string& f : user.UndoFaults) ADD_FAILURE() << f;

  // No leak: once warmed up (10,000 events), the heap holds no more at the
  // end than it did then, within 640 kB. The heap, not VmRSS: resident
  // pages also count thread stacks, allocator slack and what the kernel
  // reclaims from a process on a busy machine, which moved VmRSS by 6 MB
  // while the rest of the suite ran. The heap counts both the chunks of its
  // arenas and those it maps on their own (pictures and undo steps are
  // large enough to be mapped). Buffers that keep their largest size (the
  // picture copy's scratch columns, Qt's pixmap and glyph caches) grow in
  // one-time steps of about 300 kB in all, under load too; a leak of 1 kB
  // every 100 events adds about 880 kB and fails. The loaded picture is
  // live data (the saved 601 x 501 drawing holds 1.2 MB) and is left out
  // of the comparison, and so are the undo history (bounded by 64 MiB) and
  // the session's script.
  ASSERT_GE(rss.size(), 2u);
  const long long growth =
      (rss.back().kb - rss.back().pictureKb) - (rss.front().kb - rss.front().pictureKb);
  const long long heapGrowth =
      (rss.back().heapKb - rss.back().pictureKb) - (rss.front().heapKb - rss.front().pictureKb);
  std::printf(
      "[soak] growth from %lld to %lld events, picture, history and script left out: VmRSS %lld "
      "kB, heap in use %lld kB\n",
      rss.front().events, rss.back().events, growth, heapGrowth);
  std::fflush(stdout);
#if defined(__SANITIZE_ADDRESS__)
  std::printf(
      "[soak] built with AddressSanitizer: its allocator keeps no glibc heap figures, the heap is "
      "not compared (LeakSanitizer looks for leaks instead)\n");
#else
  EXPECT_LE(heapGrowth, 640) << "the heap grew by " << heapGrowth << " kB between "
                             << rss.front().events << " and " << rss.back().events << " events";
#endif

  // The session's script, replayed headless on a new empty sheet, gives
  // the drawing word for word.
  {
    TCorvex replayed;
    replayed.SetWidth(601);
    replayed.SetHeight(501);
    script::DrawEmptySheet(replayed);
    script::TReplayOptions options;
    options.LoadPicture = [](TBitmap& b, const std::string& f) { b.LoadFromFile(f); };
    const std::string text = form->Controller.Session.ScriptText();
    try {
      script::Replay(script::ReadScript(text), replayed, options);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the session's script does not replay: " << e.what();
    }
    const TBitmap& drawn = *form->Controller.WorkSurface;
    long long words = 0;
    for (int y = 0; y < 501; ++y)
      for (int x = 0; x < 601; ++x) words += replayed.ScanLine(y)[x] != drawn.ScanLine(y)[x];
    std::printf("[soak] the session's script: %zu lines, %lld words differ in its replay\n",
                form->Controller.Session.Lines().size(), words);
    EXPECT_EQ(words, 0);
  }

  // The window still works: "clear" gives the empty sheet on the work
  // surface, the display and the screen.
  const TRect b = form->mainbtn->GetBtnRect(ToolClear);
  const QPointF clearAt =
      input.InForm(form->mainbtn, QPointF((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2));
  input.Move(clearAt, Qt::NoModifier);
  input.Press(clearAt, Qt::LeftButton, Qt::NoModifier);
  input.Release(clearAt, Qt::LeftButton, Qt::NoModifier);
  for (int i = 0; i < 3; ++i) ExerciserWindow::Settle();
  const TToolController& c = form->Controller;
  EXPECT_EQ(c.CurrentTool, NoTool);
  EXPECT_FALSE(c.ClipActive);
  const TBitmap& work = *c.WorkSurface;
  EXPECT_EQ(work.ScanLine(0)[0], TColorToPixelWord(GridColor));
  EXPECT_EQ(work.ScanLine(10)[10], TColorToPixelWord(SheetColor));
  EXPECT_EQ(work.ScanLine(500)[600], TColorToPixelWord(GridColor));
  long long differences = 0;
  const TBitmap& screen = form->PaintBox1->ScreenImage();
  for (int y = 0; y < work.Height(); ++y)
    for (int x = 0; x < work.Width(); ++x)
      differences += (work.ScanLine(y)[x] != c.DisplaySurface->ScanLine(y)[x]) +
                     ((screen.ScanLine(y)[x] & 0xFFFFFF) != work.ScanLine(y)[x]);
  EXPECT_EQ(differences, 0) << "display or screen differ from the cleared drawing";
}

}  // namespace
