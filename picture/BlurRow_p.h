#pragma once
// One output row of the separable Gaussian blur, in the widest vectors the
// processor has (chosen once, at the first call): the column sums of the
// rows the kernel covers, then the row sums of those, every sum taken tap by
// tap in kernel order, so that every processor gets the same bytes.

#include <cstdint>

// Row y of a width x height channel src into out. taps holds count (odd)
// doubles, norm is the square of their sum; columns is scratch room for
// width + count - 1 doubles.
void blurRowVector(const uint8_t* src, int32_t width, int32_t height, int32_t y, const double* taps, int64_t count,
                   double norm, double* columns, uint8_t* out);

// The two forms behind it, for the tests that hold them to each other: SSE2
// (every x86-64 has it) and AVX2, which only a processor with blurRowHasAvx2
// may run.
void blurRowBaseline(const uint8_t* src, int32_t width, int32_t height, int32_t y, const double* taps,
                     int64_t count, double norm, double* columns, uint8_t* out);
void blurRowAvx2(const uint8_t* src, int32_t width, int32_t height, int32_t y, const double* taps, int64_t count,
                 double norm, double* columns, uint8_t* out);
bool blurRowHasAvx2();
