/*
 * Draws a one-line progress bar on standard error, rewriting it in place with a carriage return.
 * Show draws and sets FShown, Hide erases and clears it, and the destructor hides whatever is
 * left.
 */
#include "render/Progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace golden {

namespace {

constexpr int kBarWidth = 30;

std::string Clock(long long seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

}  // namespace

TProgress::TProgress(size_t total)
    : FTerminal(::isatty(STDERR_FILENO) == 1),
      FTotal(total),
      FStart(std::chrono::steady_clock::now()) {}

TProgress::~TProgress() { Hide(); }

void TProgress::Show(size_t done, size_t failed) {
  if (!FTerminal || FTotal == 0) return;
  const auto now = std::chrono::steady_clock::now();
  // After Hide the bar returns at once, as FShown is false; the last count is never held back.
  if (FShown && done < FTotal && now - FLastDrawn < std::chrono::milliseconds(100)) return;
  FLastDrawn = now;
  // Rounds down: 612 of 1000 fills 18 cells, and only a complete run fills all 30.
  const int filled = int(done * kBarWidth / FTotal);
  std::string line = "\r[" + std::string(size_t(filled), '#') +
                     std::string(size_t(kBarWidth - filled), '-') + "] " + std::to_string(done) +
                     "/" + std::to_string(FTotal) + ", " + std::to_string(failed) + " failed, ";
  if (done == 0) {
    line += "-:-- left";
  } else {
    // The scripts still to go at the pace of those done so far.
    const double elapsed = std::chrono::duration<double>(now - FStart).count();
    // 612 of 1000 done in 11 s leaves 6.97 s, rounded to 0:07.
    line += Clock((long long)(elapsed * double(FTotal - done) / double(done) + 0.5)) + " left";
  }
  line += "\x1b[K";  // erase what a longer line left behind
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  FShown = true;
}

void TProgress::Hide() {
  // Off a terminal FShown stays false, so no escape codes reach a redirected stream.
  if (!FShown) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  FShown = false;
}

}  // namespace golden
