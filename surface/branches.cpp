// The counters of the fast branches (surface/Branches.h).
#include <array>
#include <atomic>

#include "surface/Branches.h"

namespace {

constexpr size_t kBranches = size_t(Branch::Count);
// Relaxed: a count is read only after the drawing that made it.
std::array<std::atomic<uint64_t>, kBranches> runs{};

struct BranchInfo {
  const char* name;
  CpuLevel level;
};
constexpr BranchInfo kInfo[kBranches] = {
#define CORVEX_BRANCH_INFO(name, level) {#name, level},
    CORVEX_FAST_BRANCHES(CORVEX_BRANCH_INFO)
#undef CORVEX_BRANCH_INFO
};

}  // namespace

const char* BranchName(Branch b) { return kInfo[size_t(b)].name; }
CpuLevel BranchLevel(Branch b) { return kInfo[size_t(b)].level; }
uint64_t BranchRuns(Branch b) { return runs[size_t(b)].load(std::memory_order_relaxed); }
void CountBranch(Branch b) { runs[size_t(b)].fetch_add(1, std::memory_order_relaxed); }

#ifdef CORVEX_TEST_HOOKS
bool BranchesCounted() { return true; }
#else
bool BranchesCounted() { return false; }
#endif
