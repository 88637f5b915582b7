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

// Rows y .. y + kBlurRows - 1 (all inside the channel) at once, into
// out[0] .. out[kBlurRows - 1], AVX2 only: every source row is widened once
// for all of them. taps[-(kBlurRows - 1) .. -1] and taps[count ..
// count + kBlurRows - 2] must be 0; columns is scratch room for
// kBlurRows * (width + count - 1) doubles. The same bytes as the rows one
// at a time.
constexpr int kBlurRows = 4;
void blurRowsAvx2(const uint8_t* src, int32_t width, int32_t height, int32_t y, const double* taps, int64_t count,
                  double norm, double* columns, uint8_t* const* out);
