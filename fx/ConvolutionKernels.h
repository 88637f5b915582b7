#pragma once
// The named kernels of the user convolution and their file
// "fx/filtermatrix.dat" below the program folder. The convolution panel owns
// one list; each element is a parameter set named after its kernel that
// holds "Kernel" (25 Int), "Divisor" and "Bias", as FxConvolution exports
// them. The list's order is the file's order.
//
// The file has no header: records of 368 bytes one after another, integers
// 32-bit little-endian:
//
//   0    name[256]  the name's bytes, a zero, zero padding; a field without
//                   a zero reads as its first 255 bytes
//   256  kernel     25 signed weights, element row * 5 + column
//   356  divisor    signed
//   360  bias       signed
//   364  reserved   written 0, ignored when read

#include <cstdint>
#include <vector>

#include "GFileName.h"
#include "GParamSet.h"
#include "GStream.h"

class ConvolutionKernels {
public:
    static constexpr int kRecordSize = 368;
    static constexpr int kNameField = 256;
    // Names keep at most this many bytes, so a zero always ends them.
    static constexpr int kMaxNameLength = kNameField - 1;

    // The file below the running program's folder.
    static GFileName programFile();

    // The list of the file at path (nothing is read yet).
    explicit ConvolutionKernels(const GFileName& path);
    ConvolutionKernels(const ConvolutionKernels&) = delete;
    ConvolutionKernels& operator=(const ConvolutionKernels&) = delete;

    const GFileName& path() const { return m_path; }

    // Replaces the list by the file's full records in file order; a shorter
    // last record is dropped. A missing or unreadable file gives an empty
    // list: the effect's panel, and with it the effects menu, must not fail
    // for want of it.
    void loadKernels();
    // Writes the list to a new file beside the file and renames it over it,
    // so a failed save (false) leaves the old file as it was.
    bool saveKernels() const;

    // The save button: a new set holding params (an effect's export) named
    // name is appended, then the list is saved. An empty name and one the
    // list holds already are taken as they are. The result of the save.
    bool addKernel(const GString& name, const GParamSet& params);
    // The delete button: the set at index is removed when index names one
    // (-1 stands for nothing selected); the list is saved in any case. The
    // result of the save.
    bool deleteKernel(int index);

    // The names in list order with a line feed between them: the items of
    // the panel's drop-down list.
    GString kernelNames() const;

    // Appends every full record of the stream to list.
    static void readKernels(GStream& in, GParamSetVector& list);
    // The records of the list, as saveKernels writes them.
    static std::vector<uint8_t> kernelRecords(const GParamSetVector& list);

    GParamSetVector kernels;

private:
    GFileName m_path;
};
