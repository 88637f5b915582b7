/*
 * Rotates and mirrors a JPEG by moving its 8 x 8 blocks of DCT coefficients and flipping signs
 * inside them. One phase swaps and trims the destination's size, sampling factors and quantisation
 * tables and picks the arrays to write; a later one fills those arrays. The filling runs after
 * jpeg_write_coefficients, which works out the destination's block counts but leaves the encoding
 * to jpeg_finish_compress. Scratch arrays and replaced marker data live in the source's image
 * pool, so the source has to outlast the writing. Mirroring moves whole MCUs; a partial one at the
 * far edge keeps its place unless it is trimmed away.
 */
#include "JpegTransform.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "ExifRewrite.h"

// The routines with a setjmp are C-style: nothing in their frames that a
// jump would have to destroy.

namespace {

constexpr std::size_t kInitialOutput = 65536;
// The in-memory transform works on thumbnails inside Exif blocks (at most
// 64 KB of data); a header that claims a huge image is refused by the
// library's memory limit instead of allocating its coefficients.
constexpr long kInMemoryLimit = 64L << 20;

// Brings rows of a virtual array into memory. With write set, the library knows that the strip
// changed and keeps it if it has to swap. The pointers hold until the next call for the same
// array, which is why a source strip and a destination strip can be open together.
JBLOCKARRAY access(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION row, JDIMENSION rows, bool write)
{
    return (*cinfo->mem->access_virt_barray)(cinfo, array, row, rows, write ? TRUE : FALSE);
}

int maxHSampling(j_compress_ptr cinfo)
{
    // Starting at 1 keeps the divisor in mcuColumns from being zero.
    int m = 1;
    for (int ci = 0; ci < cinfo->num_components; ++ci)
        if (cinfo->comp_info[ci].h_samp_factor > m)
            m = cinfo->comp_info[ci].h_samp_factor;
    return m;
}

int maxVSampling(j_compress_ptr cinfo)
{
    int m = 1;
    for (int ci = 0; ci < cinfo->num_components; ++ci)
        if (cinfo->comp_info[ci].v_samp_factor > m)
            m = cinfo->comp_info[ci].v_samp_factor;
    return m;
}

// Whole MCUs across and down the destination.
JDIMENSION mcuColumns(j_compress_ptr cinfo)
{
    // The division drops a partial MCU: a width of 100 with a largest factor of 2 gives 100 / 16 =
    // 6 columns, and the last 4 pixels are not counted.
    return cinfo->image_width / JDIMENSION(maxHSampling(cinfo) * DCTSIZE);
}

JDIMENSION mcuRows(j_compress_ptr cinfo)
{
    return cinfo->image_height / JDIMENSION(maxVSampling(cinfo) * DCTSIZE);
}

// Cuts the width (height) to whole MCUs unless that leaves nothing.
void trimRightEdge(j_compress_ptr cinfo)
{
    // A width of 100 with 16 pixel MCUs becomes 6 * 16 = 96. A width of 12 gives 0 columns and
    // stays 12, since a JPEG of width 0 cannot be written.
    const JDIMENSION columns = mcuColumns(cinfo);
    if (columns > 0)
        cinfo->image_width = columns * JDIMENSION(maxHSampling(cinfo) * DCTSIZE);
}

void trimBottomEdge(j_compress_ptr cinfo)
{
    const JDIMENSION rows = mcuRows(cinfo);
    if (rows > 0)
        cinfo->image_height = rows * JDIMENSION(maxVSampling(cinfo) * DCTSIZE);
}

// Turns the destination's header data to match blocks that get transposed: 640 x 480 becomes 480 x
// 640, and 2 x 1 sampling becomes 1 x 2. It has to run before the trimming, which measures the MCU
// with the new factors.
void transposeParameters(j_compress_ptr cinfo)
{
    const JDIMENSION w = cinfo->image_width;
    cinfo->image_width = cinfo->image_height;
    cinfo->image_height = w;
    for (int ci = 0; ci < cinfo->num_components; ++ci) {
        jpeg_component_info& c = cinfo->comp_info[ci];
        const int h = c.h_samp_factor;
        c.h_samp_factor = c.v_samp_factor;
        c.v_samp_factor = h;
    }
    // A coefficient that moves from (r, c) to (c, r) must still be multiplied by its own quantiser
    // step, so the tables are transposed as well. The loop goes over table slots, not components:
    // a table shared by two components is turned once, where a second turn would undo the first.
    for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
        JQUANT_TBL* q = cinfo->quant_tbl_ptrs[t];
        if (!q)
            continue;
        // With j below i a pair such as entries 8 and 1 is swapped once; a loop over the full
        // square would swap it back.
        for (int i = 0; i < DCTSIZE; ++i)
            for (int j = 0; j < i; ++j) {
                const UINT16 v = q->quantval[i * DCTSIZE + j];
                q->quantval[i * DCTSIZE + j] = q->quantval[j * DCTSIZE + i];
                q->quantval[j * DCTSIZE + i] = v;
            }
    }
}

JDIMENSION roundUp(JDIMENSION n, JDIMENSION multiple)
{
    // For 5 blocks and a multiple of 2 this is 6 / 2 * 2 = 6, and 6 stays 6. The multiple must not
    // be 0.
    return (n + multiple - 1) / multiple * multiple;
}

bool transposes(uint8_t code)
{
    // These codes exchange width and height. The workspace takes its shape from this test, so it
    // has to agree with the codes that jpegTransformExecute sends to transposeBlocks.
    return code == kJpegTranspose || code == kJpegTransverse || code == kJpegRotate90 || code == kJpegRotate270;
}

bool isExifMarker(const jpeg_saved_marker_ptr m)
{
    // The length is tested first so that memcmp stays within the saved data. APP1 also carries
    // other payloads such as XMP, so the marker number alone does not decide.
    return m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0;
}

// The Exif step: the destination's dimensions are final here.
void adjustExif(j_decompress_ptr source, j_compress_ptr destination, uint8_t code)
{
    for (jpeg_saved_marker_ptr m = source->marker_list; m; m = m->next) {
        if (!isExifMarker(m))
            continue;
        // The library looks at this flag when jpeg_write_coefficients writes the file header, so
        // it has to be cleared before that call. Code 0 needs it as well, hence the order of the
        // two tests.
        destination->write_JFIF_header = FALSE;
        if (code == kJpegTransformNone)
            continue;
        // A marker's data are at most 65533 bytes, so the block's length fits.
        const std::size_t blockLength = std::size_t(m->data_length) + 2;
        if (blockLength > 0xFFFF)
            continue;
        auto* block = new (std::nothrow) uint8_t[blockLength];
        if (!block)
            continue;
        // Puts the marker's length field back in front of the data, high byte first and counting
        // itself: 1000 data bytes give 1002, or 0x03EA, stored as 03 EA.
        block[0] = uint8_t(blockLength >> 8);
        block[1] = uint8_t(blockLength);
        std::memcpy(block + 2, m->data, m->data_length);
        rewriteExifBlock(&block, nullptr, int32_t(destination->image_width), int32_t(destination->image_height),
                         code, false);
        // The call above takes the pointer by address, so block counts as it stands afterwards,
        // and its length is read back from the first two bytes instead of from blockLength.
        const std::size_t newLength = std::size_t(block[0]) << 8 | block[1];
        // A length of 2 means a block without data; the marker then keeps what was saved.
        if (newLength > 2) {
            const std::size_t n = newLength - 2;
            // The marker list does not free its data one by one. Memory from the source's image
            // pool goes when the library releases that pool, so the marker may point at it until
            // then.
            auto* data = static_cast<JOCTET*>((*source->mem->alloc_large)(reinterpret_cast<j_common_ptr>(source),
                                                                         JPOOL_IMAGE, n));
            std::memcpy(data, block + 2, n);
            m->data = data;
            m->data_length = unsigned(n);
        }
        delete[] block;
    }
}

void copyBlock(const JCOEF* src, JCOEF* dst)
{
    std::memcpy(dst, src, sizeof(JCOEF) * DCTSIZE2);
}

// dst = transpose(src); the sign of coefficient (row r, column c) of dst
// flips when negateOddColumns and c is odd, and when negateOddRows and r is odd.
void transposeBlock(const JCOEF* src, JCOEF* dst, bool negateOddColumns, bool negateOddRows)
{
    for (int r = 0; r < DCTSIZE; ++r)
        for (int c = 0; c < DCTSIZE; ++c) {
            // Row 2, column 5 of dst (index 21) comes from src index 5 * 8 + 2 = 42. The two
            // blocks must be different ones, since working in place would overwrite values still
            // to be read.
            JCOEF v = src[c * DCTSIZE + r];
            // The inequality is an exclusive or: with both flags set, row 1, column 3 keeps its
            // sign while row 0, column 3 is negated. Odd frequencies are antisymmetric across a
            // block, so mirroring an axis negates the odd terms along it.
            const bool negate = ((c & 1) && negateOddColumns) != ((r & 1) && negateOddRows);
            dst[r * DCTSIZE + c] = negate ? JCOEF(-v) : v;
        }
}

// dst = src with the signs of odd columns and/or odd rows flipped.
void mirrorBlock(const JCOEF* src, JCOEF* dst, bool negateOddColumns, bool negateOddRows)
{
    for (int r = 0; r < DCTSIZE; ++r)
        for (int c = 0; c < DCTSIZE; ++c) {
            // Reading and writing use the same index, so src and dst may be one block;
            // flipHorizontal relies on that for a middle block.
            const JCOEF v = src[r * DCTSIZE + c];
            const bool negate = ((c & 1) && negateOddColumns) != ((r & 1) && negateOddRows);
            dst[r * DCTSIZE + c] = negate ? JCOEF(-v) : v;
        }
}

// Mirror horizontally in place: blocks of the whole MCUs swap places.
void flipHorizontal(j_decompress_ptr source, j_compress_ptr destination, jvirt_barray_ptr* coefficients)
{
    auto common = reinterpret_cast<j_common_ptr>(source);
    const JDIMENSION columns = mcuColumns(destination);
    for (int ci = 0; ci < destination->num_components; ++ci) {
        const jpeg_component_info& comp = destination->comp_info[ci];
        // For 100 pixels and a factor of 2 there are 13 block columns, but width is 6 * 2 = 12:
        // column 0 swaps with column 11, and column 12 stays where it is.
        const JDIMENSION width = columns * JDIMENSION(comp.h_samp_factor);
        const JDIMENSION v = JDIMENSION(comp.v_samp_factor);
        for (JDIMENSION by = 0; by < comp.height_in_blocks; by += v) {
            JBLOCKARRAY rows = access(common, coefficients[ci], by, v, true);
            // The inner loop stops at the middle, because going on would swap the pairs back.
            for (JDIMENSION oy = 0; oy < v; ++oy)
                for (JDIMENSION bx = 0; bx * 2 < width; ++bx) {
                    JCOEF* a = rows[oy][bx];
                    JCOEF* b = rows[oy][width - bx - 1];
                    JBLOCK t;
                    // The left block goes through t because the next line overwrites it.
                    mirrorBlock(a, t, true, false);
                    mirrorBlock(b, a, true, false);
                    // With an odd width the middle block meets itself. The line above has then
                    // mirrored it in place, and there is nothing to copy.
                    if (a != b)
                        copyBlock(t, b);
                }
        }
    }
}

// Codes 2 and 6: destination rows from source rows of the same size.
void flipRows(j_decompress_ptr source, j_compress_ptr destination, jvirt_barray_ptr* src,
              jvirt_barray_ptr* dst, bool horizontal)
{
    auto common = reinterpret_cast<j_common_ptr>(source);
    // Zero columns make the mirrored test below false throughout, so code 2 keeps the column
    // order.
    const JDIMENSION columns = horizontal ? mcuColumns(destination) : 0;
    const JDIMENSION mcuRowCount = mcuRows(destination);
    for (int ci = 0; ci < destination->num_components; ++ci) {
        const jpeg_component_info& comp = destination->comp_info[ci];
        const JDIMENSION compWidth = columns * JDIMENSION(comp.h_samp_factor);
        const JDIMENSION compHeight = mcuRowCount * JDIMENSION(comp.v_samp_factor);
        const JDIMENSION v = JDIMENSION(comp.v_samp_factor);
        for (JDIMENSION by = 0; by < comp.height_in_blocks; by += v) {
            JBLOCKARRAY out = access(common, dst[ci], by, v, true);
            const bool flipped = by < compHeight;
            // With 6 MCU rows and v = 2, compHeight is 12: by = 0 reads source rows 10 and 11, by
            // = 10 reads rows 0 and 1. From by = 12 on the rows are copied in place, and the test
            // also keeps the unsigned subtraction from wrapping.
            JBLOCKARRAY in = access(common, src[ci], flipped ? compHeight - by - v : by, v, false);
            for (JDIMENSION oy = 0; oy < v; ++oy) {
                JBLOCKROW outRow = out[oy];
                // The order inside the strip is reversed too: output row 0 takes in[1], which is
                // source row 11 in that example.
                JBLOCKROW inRow = flipped ? in[v - oy - 1] : in[oy];
                for (JDIMENSION bx = 0; bx < comp.width_in_blocks; ++bx) {
                    const bool mirrored = bx < compWidth;
                    mirrorBlock(inRow[mirrored ? compWidth - bx - 1 : bx], outRow[bx], mirrored, flipped);
                }
            }
        }
    }
}

// Codes 3, 4, 5 and 7: destination block (bx, by) from the source block at
// row bx, column by, each of them mirrored within the whole MCUs when asked.
void transposeBlocks(j_decompress_ptr source, j_compress_ptr destination, jvirt_barray_ptr* src,
                     jvirt_barray_ptr* dst, bool mirrorColumns, bool mirrorRows)
{
    auto common = reinterpret_cast<j_common_ptr>(source);
    // An extent of 0 switches off the mirror on its axis; with both at 0, as for code 3, a plain
    // transpose is left.
    const JDIMENSION columns = mirrorColumns ? mcuColumns(destination) : 0;
    const JDIMENSION rowsOfMcus = mirrorRows ? mcuRows(destination) : 0;
    for (int ci = 0; ci < destination->num_components; ++ci) {
        const jpeg_component_info& comp = destination->comp_info[ci];
        const JDIMENSION compWidth = columns * JDIMENSION(comp.h_samp_factor);
        const JDIMENSION compHeight = rowsOfMcus * JDIMENSION(comp.v_samp_factor);
        const JDIMENSION h = JDIMENSION(comp.h_samp_factor);
        const JDIMENSION v = JDIMENSION(comp.v_samp_factor);
        for (JDIMENSION by = 0; by < comp.height_in_blocks; by += v) {
            JBLOCKARRAY out = access(common, dst[ci], by, v, true);
            for (JDIMENSION oy = 0; oy < v; ++oy) {
                const JDIMENSION y = by + oy;
                const bool flipped = y < compHeight;
                for (JDIMENSION bx = 0; bx < comp.width_in_blocks; bx += h) {
                    // The source's vertical factor has become the destination's horizontal one, so
                    // h destination columns match a strip of h source rows. The output strip stays
                    // valid meanwhile because it belongs to another array.
                    JBLOCKARRAY in = access(common, src[ci], bx, h, false);
                    for (JDIMENSION ox = 0; ox < h; ++ox) {
                        const JDIMENSION x = bx + ox;
                        const bool mirrored = x < compWidth;
                        // Rotating by 90 mirrors columns: with compWidth 12, source row 0 lands in
                        // column 11, so the top edge becomes the right one. Rotating by 270
                        // mirrors rows: output row 0 reads source column compHeight - 1.
                        const JCOEF* from = in[ox][flipped ? compHeight - y - 1 : y];
                        JCOEF* to = out[oy][mirrored ? compWidth - x - 1 : x];
                        transposeBlock(from, to, mirrored, flipped);
                    }
                }
            }
        }
    }
}

}  // namespace

void jpegCopyMarkersSetup(j_decompress_ptr source, JpegCopyOption option)
{
    if (option == kJpegCopyNone)
        return;
    // The limit is above the 65533 bytes a marker can hold, so its data are kept whole.
    jpeg_save_markers(source, JPEG_COM, 0xFFFF);
    if (option == kJpegCopyAll)
        for (int m = 0; m < 16; ++m)
            jpeg_save_markers(source, JPEG_APP0 + m, 0xFFFF);
}

void jpegTransformRequestWorkspace(j_decompress_ptr source, JpegTransformInfo& info)
{
    info.numComponents = source->num_components;
    // Cleared first because the struct may be reused, and an old pointer would lead into a pool
    // already released.
    info.workspace = nullptr;
    const uint8_t code = info.transform;
    // A horizontal flip swaps blocks inside the source's own arrays, and code 0 or one above 7
    // moves nothing, so the source arrays are written in these cases.
    if (code == kJpegTransformNone || code == kJpegFlipHorizontal || code > kJpegRotate270)
        return;
    auto common = reinterpret_cast<j_common_ptr>(source);
    // The requests have to precede jpeg_read_coefficients, which is where the library allocates
    // the virtual arrays asked for.
    auto* arrays = static_cast<jvirt_barray_ptr*>(
        (*source->mem->alloc_small)(common, JPOOL_IMAGE, sizeof(jvirt_barray_ptr) * std::size_t(info.numComponents)));
    for (int ci = 0; ci < info.numComponents; ++ci) {
        const jpeg_component_info& c = source->comp_info[ci];
        const JDIMENSION h = JDIMENSION(c.h_samp_factor);
        const JDIMENSION v = JDIMENSION(c.v_samp_factor);
        // A turned array takes its width from the source's height. Rounding up makes room for a
        // partial MCU: 13 x 9 blocks at 2 x 2 sampling need an array 10 wide and 14 high, so
        // strips of 2 rows stay inside it.
        if (transposes(code))
            arrays[ci] = (*source->mem->request_virt_barray)(
                common, JPOOL_IMAGE, FALSE, roundUp(c.height_in_blocks, v),
                roundUp(c.width_in_blocks, h), h);
        else
            arrays[ci] = (*source->mem->request_virt_barray)(
                common, JPOOL_IMAGE, FALSE, roundUp(c.width_in_blocks, h),
                roundUp(c.height_in_blocks, v), v);
    }
    info.workspace = arrays;
}

jvirt_barray_ptr* jpegTransformAdjustParameters(j_decompress_ptr source, j_compress_ptr destination,
                                                jvirt_barray_ptr* sourceCoefficients, JpegTransformInfo& info)
{
    if (info.forceGrayscale && destination->jpeg_color_space == JCS_YCbCr && destination->num_components == 3) {
        // Keep the luminance only (its table and sampling stay).
        const int sampling = destination->comp_info[0].h_samp_factor;
        const int vSampling = destination->comp_info[0].v_samp_factor;
        // This call resets the sampling factors to 1 x 1, which is why they are saved before it
        // and put back after.
        jpeg_set_colorspace(destination, JCS_GRAYSCALE);
        destination->comp_info[0].h_samp_factor = sampling;
        destination->comp_info[0].v_samp_factor = vSampling;
    }
    const bool trim = info.trim;
    // Trimming applies to a mirrored axis, where a partial MCU would be left at the wrong edge.
    switch (info.transform) {
    case kJpegFlipHorizontal:
        if (trim)
            trimRightEdge(destination);
        break;
    case kJpegFlipVertical:
        if (trim)
            trimBottomEdge(destination);
        break;
    case kJpegTranspose:
        transposeParameters(destination);
        break;
    case kJpegTransverse:
        transposeParameters(destination);
        if (trim) {
            trimRightEdge(destination);
            trimBottomEdge(destination);
        }
        break;
    case kJpegRotate90:
        // At 16 x 16 MCUs a 100 x 75 source becomes 75 x 100 here and 64 x 100 after the trim. The
        // 4 odd rows at the bottom stay, since this rotation does not mirror rows.
        transposeParameters(destination);
        if (trim)
            trimRightEdge(destination);
        break;
    case kJpegRotate180:
        if (trim) {
            trimRightEdge(destination);
            trimBottomEdge(destination);
        }
        break;
    case kJpegRotate270:
        transposeParameters(destination);
        if (trim)
            trimBottomEdge(destination);
        break;
    default:
        break;
    }
    adjustExif(source, destination, info.transform);
    return info.workspace ? info.workspace : sourceCoefficients;
}

void jpegCopyMarkersExecute(j_decompress_ptr source, j_compress_ptr destination, JpegCopyOption)
{
    // What gets written follows from what jpegCopyMarkersSetup saved; the option itself is not
    // looked at.
    for (jpeg_saved_marker_ptr m = source->marker_list; m; m = m->next) {
        if (destination->write_JFIF_header && m->marker == JPEG_APP0 && m->data_length >= 5 &&
            std::memcmp(m->data, "JFIF\0", 5) == 0)
            continue;
        if (destination->write_Adobe_marker && m->marker == JPEG_APP0 + 14 && m->data_length >= 5 &&
            std::memcmp(m->data, "Adobe", 5) == 0)
            continue;
        jpeg_write_marker(destination, m->marker, m->data, m->data_length);
    }
}

void jpegTransformExecute(j_decompress_ptr source, j_compress_ptr destination,
                          jvirt_barray_ptr* sourceCoefficients, JpegTransformInfo& info)
{
    // Null for the horizontal flip, which works in place.
    jvirt_barray_ptr* work = info.workspace;
    switch (info.transform) {
    case kJpegFlipHorizontal:
        flipHorizontal(source, destination, sourceCoefficients);
        break;
    case kJpegFlipVertical:
        flipRows(source, destination, sourceCoefficients, work, false);
        break;
    case kJpegRotate180:
        flipRows(source, destination, sourceCoefficients, work, true);
        break;
    case kJpegTranspose:
        transposeBlocks(source, destination, sourceCoefficients, work, false, false);
        break;
    case kJpegTransverse:
        transposeBlocks(source, destination, sourceCoefficients, work, true, true);
        break;
    case kJpegRotate90:
        transposeBlocks(source, destination, sourceCoefficients, work, true, false);
        break;
    case kJpegRotate270:
        transposeBlocks(source, destination, sourceCoefficients, work, false, true);
        break;
    default:
        break;
    }
}

uint8_t* transformJpegInMemory(const uint8_t* data, std::size_t* length, uint8_t transform)
{
    if (!data || !length)
        return nullptr;
    // One error manager, and so one jump target, for both objects.
    JpegErrorManager err;
    jpeg_decompress_struct src;
    jpeg_compress_struct dst;
    // A jump can come before either object is created. Destroying a zeroed object does nothing,
    // because its memory manager pointer is null.
    std::memset(&src, 0, sizeof src);
    std::memset(&dst, 0, sizeof dst);
    src.err = initJpegErrorManager(err);
    dst.err = src.err;
    if (setjmp(err.jump)) {
        // The partial output has to be found and freed before dst, which leads to it, is
        // destroyed.
        if (JpegMemoryDestination* d = jpegMemoryDestination(&dst))
            std::free(d->block);
        jpeg_destroy_compress(&dst);
        jpeg_destroy_decompress(&src);
        return nullptr;
    }
    jpeg_create_decompress(&src);
    jpeg_create_compress(&dst);
    src.mem->max_memory_to_use = kInMemoryLimit;
    dst.mem->max_memory_to_use = kInMemoryLimit;
    setJpegMemorySource(&src, data, *length);
    JpegTransformInfo info;
    info.transform = transform;
    jpegCopyMarkersSetup(&src, kJpegCopyNone);
    jpeg_read_header(&src, TRUE);
    jpegTransformRequestWorkspace(&src, info);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&src);
    jpeg_copy_critical_parameters(&src, &dst);
    jvirt_barray_ptr* out = jpegTransformAdjustParameters(&src, &dst, coefficients, info);
    setJpegMemoryDestination(&dst, kInitialOutput);
    jpeg_write_coefficients(&dst, out);
    jpegCopyMarkersExecute(&src, &dst, kJpegCopyNone);
    jpegTransformExecute(&src, &dst, coefficients, info);
    // The encoding happens here and reads arrays from the source's pool. jpeg_finish_decompress
    // releases that pool, so it has to come second.
    jpeg_finish_compress(&dst);
    jpeg_finish_decompress(&src);
    // The output block comes from malloc and not from a library pool, so it outlives the two
    // destroy calls; its address and length are taken before them.
    JpegMemoryDestination* d = jpegMemoryDestination(&dst);
    uint8_t* block = d->block;
    *length = d->used;
    jpeg_destroy_compress(&dst);
    jpeg_destroy_decompress(&src);
    return block;
}
