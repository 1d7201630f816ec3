#pragma once

// VEK_VECTOR_CLONES before a function with simple loops over arrays compiles it once more for
// AVX2 on x86-64, and the loader picks the version the processor runs. The clones perform the
// same IEEE operations in the same order, only more of them at once (the engine compiles
// without contraction into fused multiply-adds), so their results are identical.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VEK_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VEK_VECTOR_CLONES
#endif
