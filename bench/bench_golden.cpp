// Golden checks at scale: a corpus of seeded scripts (1,000 by default, in
// ten folders) is blessed once, then checked by corvex-render with one job
// and with one job per core, the two interleaved, each run a process of
// its own. Prints the median wall time of each, the speed-up, and the
// largest resident memory of a run.
//
//   golden_bench [CORVEX_RENDER [SCRIPTS [CALLS PER SCRIPT [ROUNDS]]]]
//
// (CORVEX_RENDER: the corvex-render of this build by default.)
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SeededSession.h"

namespace {

struct Run {
  double seconds = 0;
  long maxKiB = 0;
  int status = -1;
};

// Runs the program with its output thrown away; its wall time and peak
// resident memory.
Run Time(const std::vector<std::string>& args) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1), ::dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  Run r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.maxKiB = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string render = argc > 1 ? argv[1] : CORVEX_RENDER;
  const int scripts = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int calls = argc > 3 ? std::atoi(argv[3]) : 100;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;
  const int cores = Cores();

  std::string pattern = (std::filesystem::temp_directory_path() / "corvex-golden-XXXXXX").string();
  const std::string corpus = ::mkdtemp(pattern.data());
  for (int i = 0; i < scripts; ++i) {
    const std::string folder = corpus + "/g" + std::to_string(i % 10);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/s" + std::to_string(i) + ".cvx")
        << script::WriteScript(SeededSession(uint64_t(i), calls));
  }
  const Run bless = Time({render, "bless", corpus});

  std::vector<double> one, all;
  long peakOne = 0, peakAll = 0;
  int status = bless.status;
  for (int r = 0; r < rounds; ++r) {
    const Run a = Time({render, "--jobs", "1", "check", corpus});
    const Run b = Time({render, "--jobs", std::to_string(cores), "check", corpus});
    one.push_back(a.seconds), all.push_back(b.seconds);
    peakOne = std::max(peakOne, a.maxKiB), peakAll = std::max(peakAll, b.maxKiB);
    status = std::max({status, a.status, b.status});
  }
  std::filesystem::remove_all(corpus);

  std::printf("golden check of %d scripts of %d calls, %d cores, %d rounds (medians)\n", scripts,
              calls, cores, rounds);
  std::printf("  bless  --jobs %-3d %8.2f s\n", cores, bless.seconds);
  std::printf("  check  --jobs 1   %8.2f s   peak %6ld MiB\n", Median(one), peakOne / 1024);
  std::printf("  check  --jobs %-3d %8.2f s   peak %6ld MiB\n", cores, Median(all), peakAll / 1024);
  std::printf("  speed-up %.2f x (%.2f x per core)\n", Median(one) / Median(all),
              Median(one) / Median(all) / cores);
  if (status != 0) std::printf("  a run did not pass (exit status %d)\n", status);
  return status == 0 ? 0 : 1;
}
