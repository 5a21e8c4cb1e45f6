// Fuzz target: the script reader. Any bytes are either refused with an
// EScriptError that names a line of the input, or read as calls; then
//   - writing the calls and reading them again gives the same calls;
//   - the first calls replay on a small empty sheet, each drawing or
//     raising EScriptError, and every top byte stays zero.
// Nothing else may escape, crash or take long.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "script/Script.h"

namespace {

// Calls replayed per input, on a sheet of this size.
constexpr size_t kMaxReplayed = 48;
constexpr int kWidth = 64, kHeight = 48;

[[noreturn]] void Finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "finding: %s: %s\n", what, detail.c_str());
  std::abort();
}

int LineCount(std::string_view text) {
  int lines = 1;
  for (char c : text) lines += c == '\n';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  script::TScript read;
  try {
    read = script::ReadScript(text);
  } catch (const script::EScriptError& e) {
    if (e.Line < 1 || e.Line > LineCount(text)) Finding("an error outside the input", e.Message);
    return 0;
  }

  const std::string written = script::WriteScript(read);
  script::TScript again;
  try {
    again = script::ReadScript(written);
  } catch (const script::EScriptError& e) {
    Finding("what the writer wrote does not read back", e.Message + "\n" + written);
  }
  if (again.Calls.size() != read.Calls.size())
    Finding("the calls changed in a round trip", written);
  for (size_t i = 0; i < read.Calls.size(); ++i) {
    script::TCall a = read.Calls[i], b = again.Calls[i];
    a.Line = b.Line = 0;
    // Settings a call does not read are not written.
    if (script::WriteCall(a) != script::WriteCall(b) || a.Args != b.Args || a.Points != b.Points ||
        a.File != b.File || a.Sha256 != b.Sha256 || a.Src != b.Src || a.Raises != b.Raises)
      Finding("a call changed in a round trip",
              script::WriteCall(a) + " / " + script::WriteCall(b));
  }

  TCorvex sheet;
  sheet.SetWidth(kWidth);
  sheet.SetHeight(kHeight);
  script::DrawEmptySheet(sheet);
  if (read.Calls.size() > kMaxReplayed) read.Calls.resize(kMaxReplayed);
  // One call at a time, so that an error stops only its own call.
  for (const script::TCall& call : read.Calls) {
    script::TScript one;
    one.Calls.push_back(call);
    try {
      script::Replay(one, sheet);
    } catch (const script::EScriptError& e) {
      if (e.Line != call.Line) Finding("a replay error names another line", e.Message);
    }
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (sheet.GetPixel(x, y) >> 24) Finding("a top byte is set", script::WriteCall(call));
  }
  return 0;
}
