// SHA-256 blocks with the x86 SHA extensions: a picture file of 1 GiB is
// checked in well under a second instead of several. The plain blocks in
// Sha256.cpp are the reference; the two are compared on seeded inputs.
#include "script/Sha256Blocks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>

namespace script {

namespace {

#define CORVEX_SHA __attribute__((target("sha,sse4.1")))

// Four rounds: the message words `w` with their constants.
CORVEX_SHA inline void Rounds(__m128i& abef, __m128i& cdgh, __m128i w, const uint32_t* k) {
  __m128i m = _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(k)));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, m);
  m = _mm_shuffle_epi32(m, 0x0E);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, m);
}

}  // namespace

bool Sha256NiAvailable() {
  // CPUID: SSE4.1 is leaf 1, ECX bit 19; SHA is leaf 7, EBX bit 29.
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 19))) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 29));
}

CORVEX_SHA void Sha256BlocksNi(std::array<uint32_t, 8>& state, const uint8_t* p, size_t blocks) {
  const __m128i bigEndian = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // The state as the instructions take it: ABEF and CDGH.
  __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i cdgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  t = _mm_shuffle_epi32(t, 0xB1);              // CDAB
  cdgh = _mm_shuffle_epi32(cdgh, 0x1B);        // EFGH
  __m128i abef = _mm_alignr_epi8(t, cdgh, 8);  // ABEF
  cdgh = _mm_blend_epi16(cdgh, t, 0xF0);       // CDGH
  for (; blocks > 0; --blocks, p += 64) {
    const __m128i abefWas = abef, cdghWas = cdgh;
    __m128i w[4];  // the last sixteen message words, four to a register
    for (int i = 0; i < 4; ++i) {
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)),
                              bigEndian);
      Rounds(abef, cdgh, w[i], &kSha256Round[size_t(4 * i)]);
    }
    for (int i = 4; i < 16; ++i) {
      // W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16], four at a time.
      __m128i& oldest = w[i % 4];
      const __m128i& last = w[(i + 3) % 4];
      const __m128i& before = w[(i + 2) % 4];
      oldest = _mm_sha256msg1_epu32(oldest, w[(i + 1) % 4]);
      oldest = _mm_add_epi32(oldest, _mm_alignr_epi8(last, before, 4));
      oldest = _mm_sha256msg2_epu32(oldest, last);
      Rounds(abef, cdgh, oldest, &kSha256Round[size_t(4 * i)]);
    }
    abef = _mm_add_epi32(abef, abefWas);
    cdgh = _mm_add_epi32(cdgh, cdghWas);
  }
  t = _mm_shuffle_epi32(abef, 0x1B);      // FEBA
  cdgh = _mm_shuffle_epi32(cdgh, 0xB1);   // DCHG
  abef = _mm_blend_epi16(t, cdgh, 0xF0);  // DCBA
  cdgh = _mm_alignr_epi8(cdgh, t, 8);     // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), abef);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), cdgh);
}

}  // namespace script

#else

namespace script {
bool Sha256NiAvailable() { return false; }
void Sha256BlocksNi(std::array<uint32_t, 8>&, const uint8_t*, size_t) {}
}  // namespace script

#endif
