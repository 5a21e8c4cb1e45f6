#include "render/Golden.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "render/DiffPicture.h"
#include "render/GoldenTree.h"
#include "render/Progress.h"
#include "render/RenderCore.h"
#include "script/Script.h"
#include "surface/Workers.h"
#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/FileReplace.h"
#include "toolkit/imageio/SavePicture.h"

namespace golden {

namespace {

// What the jobs may hold at once: a job keeps the drawing, the expected
// picture, the reader's copy of it and the difference picture.
constexpr uint64_t kMemoryBudget = uint64_t(4) << 30;
constexpr uint64_t kPicturesPerJob = 4;

struct TOutcome {
  enum TKind { Passed, Failed, Unreadable } Kind = Passed;
  std::string Out;  // for standard output: a FAIL line
  std::string Err;  // for standard error: what could not be read or written
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

TOutcome Unreadable(const std::string& message) {
  return {TOutcome::Unreadable, "", "corvex-render: " + message + "\n"};
}

// Draws NAME.cvx on the empty sheet, as `corvex-render SCRIPT OUT` does,
// with the job's workers for its large calls.
void Draw(const std::string& name, const TOptions& options, TWorkers& workers, TCorvex& sheet) {
  const std::string file = name + ".cvx";
  std::string text = script::ReadScriptFile(file);
  sheet.SetWorkers(&workers);
  try {
    render::TDrawOptions draw;
    draw.Width = options.Width;
    draw.Height = options.Height;
    draw.Replay.Folder = FolderOf(file);
    draw.Replay.LoadPicture = [](TBitmap& picture, const std::string& f) {
      picture.LoadFromFile(f);
    };
    render::DrawScript(std::move(text), sheet, draw);
  } catch (const std::exception& e) {
    throw EFileError(file + ": " + e.what());
  }
}

TOutcome Bless(const std::string& name, const TOptions& options, TWorkers& workers) {
  TCorvex sheet;
  try {
    Draw(name, options, workers, sheet);
    imageio::SavePictureFile(sheet, name + ".png");
  } catch (const std::exception& e) {
    return Unreadable(e.what());
  }
  return {};
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

TOutcome Mismatch(const std::string& name, const TCorvex& sheet, const TBitmap& expected) {
  const TDifference d = ComparePictures(sheet, expected);
  if (d.Pixels == 0) return {};
  TOutcome o{TOutcome::Failed,
             "FAIL " + name + ": " + std::to_string(d.Pixels) + " pixel" +
                 (d.Pixels == 1 ? "" : "s") + " differ" + (d.Pixels == 1 ? "s" : "") +
                 ", first at (" + std::to_string(d.First.X) + ", " + std::to_string(d.First.Y) +
                 ")\n",
             ""};
  try {
    TBitmap picture;
    DrawDifference(sheet, expected, d, picture);
    imageio::SavePictureFile(picture, name + ".diff.png");
  } catch (const std::exception& e) {
    o.Err = std::string("corvex-render: ") + e.what() + "\n";
  }
  return o;
}

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
int32_t LittleEndian32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

// The size that a PNG or BMP file's header gives, when it is one: read
// before the picture is decoded, so that a picture of another size than
// the drawing (however large it claims to be) is a mismatch that costs
// no memory. False for anything else, which the reader then judges.
bool DeclaredSize(const std::string& file, int64_t& width, int64_t& height) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t h[26] = {};
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const bool read = regular && ::pread(fd, h, sizeof h, 0) == ssize_t(sizeof h);
  ::close(fd);
  if (!read) return false;
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                 0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  if (std::memcmp(h, kPng, sizeof kPng) == 0) {
    width = BigEndian32(h + 16);
    height = BigEndian32(h + 20);
    return true;
  }
  if (h[0] == 'B' && h[1] == 'M' && LittleEndian32(h + 14) >= 40) {  // an info header
    width = std::abs(int64_t(LittleEndian32(h + 18)));
    height = std::abs(int64_t(LittleEndian32(h + 22)));
    return true;
  }
  return false;
}

TOutcome SizeMismatch(const std::string& name, int64_t width, int64_t height,
                      const TCorvex& sheet) {
  return {TOutcome::Failed,
          "FAIL " + name + ": the expected picture is " + std::to_string(width) + "x" +
              std::to_string(height) + ", the drawing " + std::to_string(sheet.Width()) + "x" +
              std::to_string(sheet.Height()) + "\n",
          ""};
}

TOutcome Check(const std::string& name, const TOptions& options, TWorkers& workers) {
  TCorvex sheet;
  TBitmap expected;
  const std::string expectedFile = name + ".png";
  try {
    Draw(name, options, workers, sheet);
    if (!Exists(expectedFile))
      return {TOutcome::Failed, "FAIL " + name + ": no expected picture " + expectedFile + "\n",
              ""};
    int64_t w = 0, h = 0;
    if (DeclaredSize(expectedFile, w, h) && (w != sheet.Width() || h != sheet.Height()))
      return SizeMismatch(name, w, h, sheet);
    expected.LoadFromFile(expectedFile);
  } catch (const std::exception& e) {
    return Unreadable(e.what());
  }
  if (expected.Width() != sheet.Width() || expected.Height() != sheet.Height())
    return SizeMismatch(name, expected.Width(), expected.Height(), sheet);
  return Mismatch(name, sheet, expected);
}

// The lines of an outcome as a terminal may show them: a name found in the
// tree, or quoted in an error, may hold control bytes.
std::string PrintableLines(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    out += script::Printable(std::string_view(text).substr(at, end - at));
    if (end < text.size()) out += '\n';
    at = end + 1;
  }
  return out;
}

TOutcome RunOne(TCommand command, const TTreeEntry& entry, const TOptions& options,
                TWorkers& workers) {
  if (!entry.Error.empty()) return Unreadable(entry.Name + ": " + entry.Error);
  try {
    return command == TCommand::Bless ? Bless(entry.Name, options, workers)
                                      : Check(entry.Name, options, workers);
  } catch (const std::exception& e) {  // out of memory on the way, say
    return Unreadable(entry.Name + ": " + e.what());
  }
}

// The outcomes as the jobs finish them; the main thread prints them in
// order while the jobs go on.
class TBoard {
 public:
  explicit TBoard(size_t count) : FOutcomes(count), FReady(count, false) {}

  void Put(size_t i, TOutcome outcome) {
    {
      std::lock_guard lock(FMutex);
      FOutcomes[i] = std::move(outcome);
      FReady[i] = true;
      ++FDone;
      if (FOutcomes[i].Kind != TOutcome::Passed) ++FFailed;
    }
    FChanged.notify_one();
  }

  // Waits a while for outcome `i`; true with it moved to `outcome` when it
  // is there. `done` and `failed` count every outcome in so far.
  bool Take(size_t i, TOutcome& outcome, size_t& done, size_t& failed) {
    std::unique_lock lock(FMutex);
    FChanged.wait_for(lock, std::chrono::milliseconds(100), [&] { return bool(FReady[i]); });
    done = FDone;
    failed = FFailed;
    if (!FReady[i]) return false;
    outcome = std::move(FOutcomes[i]);
    return true;
  }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::vector<TOutcome> FOutcomes;
  std::vector<bool> FReady;
  size_t FDone = 0, FFailed = 0;
};

int CoresOfThisProcess() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

int JobsFor(int requested, size_t scripts, int width, int height) {
  const uint64_t perJob = kPicturesPerJob * uint64_t(width) * uint64_t(height) * 4;
  const uint64_t byMemory = std::max<uint64_t>(1, kMemoryBudget / perJob);
  uint64_t jobs = requested > 0 ? uint64_t(requested) : uint64_t(CoresOfThisProcess());
  jobs = std::min({jobs, uint64_t(std::max<size_t>(scripts, 1)), byMemory});
  return int(jobs);
}

int Run(TCommand command, const std::string& folder, const TOptions& options) {
  if (int64_t(options.Width) * options.Height > TBitmap::MaxPixels) {
    std::fprintf(stderr, "corvex-render: a drawing of %d x %d pixels is larger than %lld pixels\n",
                 options.Width, options.Height, (long long)TBitmap::MaxPixels);
    return 2;
  }
  std::vector<TTreeEntry> entries;
  try {
    entries = FindScripts(folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvex-render: %s\n", e.what());
    return 2;
  }

  TBoard board(entries.size());
  std::atomic<size_t> next{0};
  // Each job keeps its drawings' workers for all of its scripts; without
  // threads to be had, it draws alone.
  const auto work = [&] {
    std::optional<TWorkers> workers;
    try {
      workers.emplace(options.Threads);
    } catch (const std::system_error&) {
      workers.emplace(1);
    }
    for (size_t i; (i = next++) < entries.size();)
      board.Put(i, RunOne(command, entries[i], options, *workers));
  };
  std::vector<std::jthread> jobs;
  const int jobCount = JobsFor(options.Jobs, entries.size(), options.Width, options.Height);
  try {
    for (int j = 0; j < jobCount; ++j) jobs.emplace_back(work);
  } catch (const std::system_error&) {
    if (jobs.empty()) work();  // no thread to be had: all of it on this one
  }

  TProgress progress(entries.size());
  size_t passed = 0, failed = 0;
  bool unreadable = false;
  for (size_t i = 0; i < entries.size();) {
    TOutcome o;
    size_t done = 0, failing = 0;
    if (board.Take(i, o, done, failing)) {
      ++i;
      if (!o.Out.empty() || !o.Err.empty()) progress.Hide();
      std::fputs(PrintableLines(o.Out).c_str(), stdout);
      std::fflush(stdout);
      std::fputs(PrintableLines(o.Err).c_str(), stderr);
      (o.Kind == TOutcome::Passed ? passed : failed) += 1;
      unreadable |= o.Kind == TOutcome::Unreadable;
    }
    progress.Show(done, failing);
  }
  progress.Hide();
  std::printf("%zu %s, %zu failed\n", passed, command == TCommand::Bless ? "blessed" : "passed",
              failed);
  if (unreadable) return 2;
  return failed > 0 ? 1 : 0;
}

}  // namespace golden
