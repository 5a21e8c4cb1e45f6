#pragma once
// The compression of SHA-256: whole 64-byte blocks into the state. The
// plain reference, and the one with the x86 SHA extensions where the
// processor has them; TSha256 takes the fastest there is.
#include <array>
#include <cstddef>
#include <cstdint>

namespace script {

extern const std::array<uint32_t, 64> kSha256Round;

void Sha256BlocksReference(std::array<uint32_t, 8>& state, const uint8_t* p, size_t blocks);
bool Sha256NiAvailable();
void Sha256BlocksNi(std::array<uint32_t, 8>& state, const uint8_t* p, size_t blocks);

}  // namespace script
