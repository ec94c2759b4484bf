// The vector steps the build may use. QM_SSE2: sixteen bytes a step where the target has SSE2.
// QM_AVX2: 64-byte steps on x86-64, taken only when the CPU says it has AVX2 at run time. A
// build with QM_PORTABLE (the CMake option of that name) has neither: the portable loops run.
#pragma once

#if !defined(QM_PORTABLE) && defined(__SSE2__)
#define QM_SSE2 1
#else
#define QM_SSE2 0
#endif

#if !defined(QM_PORTABLE) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QM_AVX2 1
#else
#define QM_AVX2 0
#endif
