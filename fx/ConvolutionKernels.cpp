/*
 * Converts between a list of parameter sets and fixed-size binary records, and edits that list.
 * Loading takes a stream record by record through kernelFromRecord; saving has recordFromKernel
 * fill one block of bytes that replaces the file's content in a single call. Both helpers share
 * the offsets below, so a change of layout has to reach both. Adding and deleting change the list
 * in memory and then write all of it, so loadKernels has to run first if the kernels already in
 * the file are to survive.
 */
#include "ConvolutionKernels.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "FxConvolution.h"
#include "GByteOrder.h"
#include "GException.h"
#include "GFileStream.h"
#include "GModule.h"
#include "PlatFileInfo.h"

namespace {

// The fields adjoin: 25 weights of 4 bytes lead from 256 to 356, and the divisor's 4 bytes lead to
// 360.
constexpr int kKernelOffset = 256;
constexpr int kDivisorOffset = 356;
constexpr int kBiasOffset = 360;

std::unique_ptr<GParamSet> kernelFromRecord(const uint8_t* record)
{
    int length = 0;
    while (length < ConvolutionKernels::kMaxNameLength && record[length] != 0)
        ++length;
    GString name;
    name.assign(record, length);
    int kernel[FxConvolution::kKernelCells];
    // Cell i lies at 256 + 4 * i, so the centre weight (i = 12) is at byte 304. The cast through
    // int32_t restores the sign: 0xFFFFFFFF becomes -1.
    for (int i = 0; i < FxConvolution::kKernelCells; ++i)
        kernel[i] = int(int32_t(gbytes::getLE32(record + kKernelOffset + 4 * i)));
    auto set = std::make_unique<GParamSet>();
    set->setName(name);
    set->setIntArray("Kernel", kernel, FxConvolution::kKernelCells);
    set->setInt("Divisor", int(int32_t(gbytes::getLE32(record + kDivisorOffset))));
    set->setInt("Bias", int(int32_t(gbytes::getLE32(record + kBiasOffset))));
    return set;
}

// The record must arrive zero-filled: the name is copied without a terminator and the reserved
// bytes are not touched here.
void recordFromKernel(const GParamSet& set, uint8_t* record)
{
    const int length = std::min(set.name().length(), ConvolutionKernels::kMaxNameLength);
    std::memcpy(record, set.name().data(), std::size_t(length));
    int kernel[FxConvolution::kKernelCells] = {};
    int divisor = 0, bias = 0;
    set.getIntArray("Kernel", kernel, FxConvolution::kKernelCells);
    set.getInt("Divisor", divisor);
    set.getInt("Bias", bias);
    for (int i = 0; i < FxConvolution::kKernelCells; ++i)
        gbytes::putLE32(record + kKernelOffset + 4 * i, uint32_t(kernel[i]));
    gbytes::putLE32(record + kDivisorOffset, uint32_t(divisor));
    gbytes::putLE32(record + kBiasOffset, uint32_t(bias));
}

}  // namespace

GFileName ConvolutionKernels::programFile()
{
    return GFileName(getModuleFileName().getPath() + "fx/filtermatrix.dat");
}

ConvolutionKernels::ConvolutionKernels(const GFileName& path) : m_path(path) {}

void ConvolutionKernels::loadKernels()
{
    kernels.clear();
    try {
        GFileStream in(m_path, GFileStream::OpenExisting, GStream::AccessRead);
        readKernels(in, kernels);
    } catch (const GExFileStreamError&) {
        // No file yet: no named kernels.
    }
}

bool ConvolutionKernels::saveKernels() const
{
    const std::vector<uint8_t> bytes = kernelRecords(kernels);
    return plat::replaceFileContent(m_path.c_str(), bytes.data(), bytes.size());
}

bool ConvolutionKernels::addKernel(const GString& name, const GParamSet& params)
{
    std::unique_ptr<GParamSet> set(params.clone());
    set->setName(name);
    // The unique_ptr keeps the set until append has returned, so an exception there still frees
    // it; release then leaves the pointer to the list alone.
    kernels.append(set.get());
    set.release();
    return saveKernels();
}

bool ConvolutionKernels::deleteKernel(int index)
{
    // The test comes before the cast, since -1 as a size_t would be a huge index.
    if (index >= 0 && index < kernels.count())
        kernels.erase(std::size_t(index));
    return saveKernels();
}

GString ConvolutionKernels::kernelNames() const
{
    GStringVector names;
    for (const GParamSet* set : kernels)
        names.push_back(set->name());
    return names.join("\n");
}

// Reading ends at the first short count: 800 bytes give two sets (736 bytes) and the last 64 are
// ignored.
void ConvolutionKernels::readKernels(GStream& in, GParamSetVector& list)
{
    uint8_t record[kRecordSize];
    // A read error answers a short count as a short tail does.
    while (in.read(record, kRecordSize) == kRecordSize) {
        std::unique_ptr<GParamSet> set = kernelFromRecord(record);
        list.append(set.get());
        set.release();
    }
}

std::vector<uint8_t> ConvolutionKernels::kernelRecords(const GParamSetVector& list)
{
    std::vector<uint8_t> bytes(list.size() * std::size_t(kRecordSize), 0);
    for (std::size_t i = 0; i < list.size(); ++i)
        recordFromKernel(*list[i], bytes.data() + i * std::size_t(kRecordSize));
    return bytes;
}
