// corvex-render: draws a Corvex session script on the empty sheet with the
// same engine as the exerciser, headless, and writes the drawing.
//
//   corvex-render [--size WxH] [--threads N] SCRIPT OUT  OUT ending in .png: PNG, else BMP
//   corvex-render [--size WxH] [--threads N] --sha256 SCRIPT  the BMP file's SHA-256
//   corvex-render [--size WxH] [--jobs N] [--threads N] bless DIR  NAME.png for each NAME.cvx
//   corvex-render [--size WxH] [--jobs N] [--threads N] check DIR  each drawing against NAME.png
//
// --threads N shares the rows of each large call among N threads
// (surface/Workers.h); the drawing is the same.
//
// Exit status: 0 done; 2 a bad command line, script or picture (nothing is
// written); 1 the output file could not be written. bless and check: see
// render/Golden.h.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "render/Golden.h"
#include "render/RenderCore.h"
#include "script/Script.h"
#include "surface/Workers.h"
#include "toolkit/graphics/Bitmap.h"
#include "toolkit/imageio/SavePicture.h"

namespace {

constexpr int kBadInput = 2;
constexpr int kCannotWrite = 1;

int Usage(const std::string& why) {
  std::fprintf(stderr,
               "corvex-render: %s\n"
               "usage: corvex-render [--size WxH] [--threads N] SCRIPT OUT\n"
               "       corvex-render [--size WxH] [--threads N] --sha256 SCRIPT\n"
               "       corvex-render [--size WxH] [--jobs N] [--threads N] bless DIR\n"
               "       corvex-render [--size WxH] [--jobs N] [--threads N] check DIR\n",
               why.c_str());
  return kBadInput;
}

// "WxH", each side 1..32767.
bool ParseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  const auto side = [](const std::string& s, int& out) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos)
      return false;
    out = std::stoi(s);
    return out >= 1 && out <= 32767;
  };
  return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

// "N", 1..most.
bool ParseCount(const std::string& text, int most, int& count) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  count = std::stoi(text);
  return count >= 1 && count <= most;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Option `name` at argv[i], as "NAME VALUE" or "NAME=VALUE": its value in
// `value`, and i past a value of its own. Missing: the option ends the
// command line without its value.
enum class TOption { None, Value, Missing };
TOption OptionValue(int argc, char** argv, int& i, const std::string& name, std::string& value) {
  const std::string arg = argv[i];
  if (arg == name) {
    if (i + 1 >= argc) return TOption::Missing;
    value = argv[++i];
    return TOption::Value;
  }
  if (arg.rfind(name + "=", 0) != 0) return TOption::None;
  value = arg.substr(name.size() + 1);
  return TOption::Value;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 601, height = 501;
  bool checksum = false;
  int jobs = 0;     // bless and check: 0 is one job per core
  int threads = 1;  // per drawing
  const std::string jobsUsage = "--jobs takes N, 1.." + std::to_string(golden::kMaxJobs);
  const std::string threadsUsage = "--threads takes N, 1.." + std::to_string(TWorkers::kMaxCount);
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string value;
    if (arg == "--sha256") {
      checksum = true;
    } else if (const TOption sizeArg = OptionValue(argc, argv, i, "--size", value);
               sizeArg != TOption::None) {
      if (sizeArg == TOption::Missing || !ParseSize(value, width, height))
        return Usage("--size takes WxH, each side 1..32767");
    } else if (const TOption jobsArg = OptionValue(argc, argv, i, "--jobs", value);
               jobsArg != TOption::None) {
      if (jobsArg == TOption::Missing || !ParseCount(value, golden::kMaxJobs, jobs))
        return Usage(jobsUsage);
    } else if (const TOption threadsArg = OptionValue(argc, argv, i, "--threads", value);
               threadsArg != TOption::None) {
      if (threadsArg == TOption::Missing || !ParseCount(value, TWorkers::kMaxCount, threads))
        return Usage(threadsUsage);
    } else if (arg == "--help" || arg == "-h") {
      Usage("draws a Corvex session script");
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option \"" + arg + "\"");
    } else {
      names.push_back(arg);
    }
  }
  // "bless DIR" and "check DIR": the first word names the command (a script
  // of that name is "./check").
  if (!names.empty() && (names[0] == "bless" || names[0] == "check")) {
    if (checksum) return Usage("--sha256 draws one script, not " + names[0]);
    if (names.size() != 2) return Usage(names[0] + " takes one folder");
    const golden::TCommand command =
        names[0] == "bless" ? golden::TCommand::Bless : golden::TCommand::Check;
    return golden::Run(command, names[1], {width, height, jobs, threads});
  }
  if (jobs != 0) return Usage("--jobs goes with bless and check");
  if (names.size() != (checksum ? 1u : 2u))
    return Usage(checksum ? "--sha256 takes the script alone"
                          : "give the script and the output file");
  const std::string& scriptName = names[0];

  std::string text;
  try {
    text = script::ReadScriptFile(scriptName);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvex-render: %s\n", script::Printable(e.what()).c_str());
    return kBadInput;
  }
  // Checked whole, then drawn whole into memory: a failing script writes no
  // file at all.
  TCorvex sheet;
  TWorkers workers(threads);
  sheet.SetWorkers(&workers);
  try {
    render::TDrawOptions options;
    options.Width = width;
    options.Height = height;
    options.Replay.Folder = FolderOf(scriptName);
    options.Replay.LoadPicture = [](TBitmap& picture, const std::string& file) {
      picture.LoadFromFile(file);
    };
    render::DrawScript(std::move(text), sheet, options);
  } catch (const script::EScriptError& e) {
    std::fprintf(stderr, "corvex-render: %s: %s\n%s", script::Printable(scriptName).c_str(),
                 e.what(), e.Excerpt.c_str());
    return kBadInput;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvex-render: %s: %s\n", script::Printable(scriptName).c_str(),
                 script::Printable(e.what()).c_str());
    return kBadInput;
  }

  if (checksum) {
    std::printf("%s\n", render::BmpFileSha256(sheet).c_str());
    return 0;
  }
  try {
    imageio::SavePictureFile(sheet, names[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvex-render: %s\n", script::Printable(e.what()).c_str());
    return kCannotWrite;
  }
  return 0;
}
