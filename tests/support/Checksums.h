#pragma once
// Every seeded suite prints its checksum on a line of its own,
// "corvex-checksum <suite> 0x<sum>", so that scripts/platforms.sh can set
// the checksums of a cross-built run beside those of the host.
#include <cstdint>
#include <cstdio>

namespace corvex {

inline void ReportChecksum(const char* suite, uint64_t sum) {
  std::printf("corvex-checksum %s 0x%016llx\n", suite, static_cast<unsigned long long>(sum));
  std::fflush(stdout);
}

}  // namespace corvex
