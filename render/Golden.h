#pragma once
// Golden checks over a tree of scripts:
//
//   corvex-render bless DIR   draws every DIR/.../NAME.cvx and writes NAME.png
//   corvex-render check DIR   draws every script and compares it with NAME.png
//
// Each script is drawn on its own thread, as many at a time as there are
// jobs. A check prints "FAIL NAME: P pixels differ, first at (x, y)" for each
// mismatch (and writes NAME.diff.png), "FAIL NAME: no expected picture
// NAME.png" for a script without one, then "N passed, M failed". The lines
// come in the order of the names, however many jobs run.
#include <string>

namespace golden {

enum class TCommand { Bless, Check };

struct TOptions {
  int Width = 601;
  int Height = 501;
  int Jobs = 0;     // 0: one per core this process may run on
  int Threads = 1;  // per drawing: the workers that share its large calls
};

// Exit status: 0 every script passed (or was blessed), 1 a mismatch or a
// missing expected picture, 2 a script or expected picture that cannot be
// read (each named with its error on standard error; the others still run).
int Run(TCommand command, const std::string& folder, const TOptions& options);

// The jobs that run at once: `requested` (0: the cores this process may
// run on), no more than there are scripts, and no more than the memory
// budget holds drawings of `width` x `height` (each job keeps a few).
int JobsFor(int requested, size_t scripts, int width, int height);

// The most jobs that `--jobs` takes.
inline constexpr int kMaxJobs = 1024;

}  // namespace golden
