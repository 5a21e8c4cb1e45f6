#pragma once
// The progress bar of a long run, on standard error when it is a terminal:
//
//   [############--------] 612/1000, 3 failed, 0:07 left
//
// redrawn in place. Anything else printed to the terminal goes after Hide.
#include <chrono>
#include <cstddef>

namespace golden {

class TProgress {
 public:
  explicit TProgress(size_t total);
  ~TProgress();
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  // Redraws the bar (at most ten times a second, and always at the end).
  void Show(size_t done, size_t failed);
  // Clears the bar's line so that other output starts on a clean line.
  void Hide();

 private:
  bool FShown = false;
  bool FTerminal;
  size_t FTotal;
  std::chrono::steady_clock::time_point FStart, FLastDrawn;
};

}  // namespace golden
