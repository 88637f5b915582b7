#pragma once
// The forms the clipboard's data takes for other programs on a Linux desktop,
// and back: packed DIBs as PNG and BMP files, PNG, BMP and JPEG files as
// packed 32-bit top-down DIBs, the clipboard's 8-bit text as UTF-8, and the
// file names of a dropped URI list. Plain data in, plain data out: every
// reader checks what it reads against the bytes there and refuses (false, an
// empty result) what does not fit. No windowing declarations, so that the X
// code can include it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::clipconvert {

// The most pixels a picture from another program may have (1 GiB of
// 32-bit pixels).
constexpr int64_t kMaxPixels = int64_t(1) << 28;

// A packed DIB of 24 or 32 bits per pixel, uncompressed (or 32-bit
// bit fields with the standard masks), either row order, as a PNG file: with
// alpha when some pixel's alpha byte is not 0, else opaque RGB. Fast
// compression: the picture is on its way to another program.
bool dibToPng(const uint8_t* dib, std::size_t size, std::vector<uint8_t>& png);
// Any packed DIB behind a 14-byte BMP file header.
bool dibToBmpFile(const uint8_t* dib, std::size_t size, std::vector<uint8_t>& bmp);

// Files as packed 32-bit top-down DIBs (40-byte header, then the rows of
// blue, green, red, alpha): PNG keeps its alpha (opaque without one); BMP and
// JPEG are opaque.
bool pngToDib(const uint8_t* data, std::size_t size, std::vector<uint8_t>& dib);
bool bmpFileToDib(const uint8_t* data, std::size_t size, std::vector<uint8_t>& dib);
bool jpegToDib(const uint8_t* data, std::size_t size, std::vector<uint8_t>& dib);

// The clipboard's text (up to its first NUL) as UTF-8: bytes that are no
// UTF-8 are read as CP1252.
std::string textToUtf8(const uint8_t* text, std::size_t size);
// ISO 8859-1 text (up to its first NUL) as UTF-8.
std::string latin1ToUtf8(const uint8_t* text, std::size_t size);

// The local files a text/uri-list names, in order: "file:" URIs whose host
// part is empty, "localhost" or this machine's name, percent escapes decoded.
// Comment lines are skipped; every other URI (another scheme or host, an
// escape that is no escape, a decoded NUL, a path that is not absolute) is
// left out.
std::vector<std::string> filesOfUriList(const std::string& uriList);

}  // namespace plat::clipconvert
