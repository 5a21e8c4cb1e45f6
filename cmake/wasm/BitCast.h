#pragma once
// std::bit_cast for Debian's emscripten 3.1.6, whose libc++ predates it
// (its compiler has the builtin). Included into every file of a WebAssembly
// build.
#include <version>
#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
