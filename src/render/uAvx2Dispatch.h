#pragma once
// The renderer's few hot loops that gain from AVX2 are built for it as well
// where the compiler can (GCC and Clang on x86), and taken where the
// processor runs it: QX_AVX2_DISPATCH says the AVX2 versions exist,
// QX_AVX2_FUNCTION marks them, HasAvx2 asks the processor once.

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QX_AVX2_DISPATCH 1
#define QX_AVX2_FUNCTION __attribute__((target("avx2")))
#include <immintrin.h>

namespace qx {

inline bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

}  // namespace qx
#endif
