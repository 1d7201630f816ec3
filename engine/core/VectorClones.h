#pragma once

// VEK_VECTOR_CLONES before a function with simple loops over arrays compiles it once more for
// AVX2 on x86-64, and the loader picks the version the processor runs. The clones perform the
// same IEEE operations in the same order, only more of them at once (the engine compiles
// without contraction into fused multiply-adds), so their results are identical.
//
// The loader picks a version before a sanitizer's runtime has started, and a picker compiled
// with sanitizer hooks would call into it too early: sanitized builds get one version only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEK_NO_VECTOR_CLONES
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VEK_NO_VECTOR_CLONES
#endif
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(VEK_NO_VECTOR_CLONES)
#define VEK_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VEK_VECTOR_CLONES
#endif
