// The named kernels and their file: records built here byte by byte, the
// panel's save and delete, a missing file and names at the field's limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "../support/ScratchDir.h"
#include "ConvolutionKernels.h"
#include "FxConvolution.h"

namespace {

void putLE32(std::string& bytes, std::size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = char(uint32_t(v) >> (8 * i));
}

// One record: the name field as given (cut or padded to 256 bytes), weights
// base + i, divisor, bias, and the reserved field.
std::string record(const std::string& name, int base, int divisor, int bias, int32_t reserved = 0)
{
    std::string r(368, '\0');
    r.replace(0, std::min<std::size_t>(name.size(), 256), name.substr(0, 256));
    for (int i = 0; i < 25; ++i)
        putLE32(r, 256 + 4 * std::size_t(i), base + i);
    putLE32(r, 356, divisor);
    putLE32(r, 360, bias);
    putLE32(r, 364, reserved);
    return r;
}

std::unique_ptr<GParamSet> exported(int base, int divisor, int bias)
{
    FxConvolution fx;
    for (int i = 0; i < 25; ++i)
        fx.kernel[i] = base + i;
    fx.divisor = divisor;
    fx.bias = bias;
    auto params = std::make_unique<GParamSet>();
    fx.exportParams(*params);
    return params;
}

void expectKernel(const GParamSet& set, const std::string& name, int base, int divisor, int bias)
{
    EXPECT_EQ(std::string(set.name().c_str(), std::size_t(set.name().length())), name);
    int kernel[25] = {};
    int d = 0, b = 0;
    ASSERT_TRUE(set.getIntArray("Kernel", kernel, 25));
    ASSERT_TRUE(set.getInt("Divisor", d));
    ASSERT_TRUE(set.getInt("Bias", b));
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(kernel[i], base + i) << name << " " << i;
    EXPECT_EQ(d, divisor);
    EXPECT_EQ(b, bias);
}

TEST(ConvolutionKernels, MissingFileGivesAnEmptyList)
{
    ghtest::ScratchDir dir;
    ConvolutionKernels list(GFileName((dir / "fx/filtermatrix.dat").c_str()));
    list.kernels.append(new GParamSet);
    list.loadKernels();
    EXPECT_TRUE(list.kernels.empty());
    EXPECT_STREQ(list.kernelNames().c_str(), "");
    // A folder in place of the file reads as no kernels, too.
    ConvolutionKernels folder(GFileName(dir.path().c_str()));
    folder.loadKernels();
    EXPECT_TRUE(folder.kernels.empty());
    // Its folder missing too, a save fails and leaves nothing behind.
    EXPECT_FALSE(list.addKernel("Neu", *exported(0, 1, 0)));
    EXPECT_EQ(ghtest::folderListing(dir.path()), "");
}

TEST(ConvolutionKernels, FullRecordsInOrderAndTheShortTailDropped)
{
    ghtest::ScratchDir dir;
    const std::string file = dir.write("k.dat", record("Eins", 1, 9, -4, 12345) + record("Zwei", -30, 0, 255) +
                                                   record("Rest", 5, 1, 0).substr(0, 367));
    ConvolutionKernels list(GFileName(file.c_str()));
    list.loadKernels();
    ASSERT_EQ(list.kernels.count(), 2);
    expectKernel(*list.kernels[0], "Eins", 1, 9, -4);
    expectKernel(*list.kernels[1], "Zwei", -30, 0, 255);
    EXPECT_STREQ(list.kernelNames().c_str(), "Eins\nZwei");
    // Saved again: the reserved field is written 0, the tail is gone.
    ASSERT_TRUE(list.saveKernels());
    EXPECT_EQ(ghtest::readWhole(file), record("Eins", 1, 9, -4) + record("Zwei", -30, 0, 255));
}

TEST(ConvolutionKernels, NamesAtTheLimitOfTheField)
{
    // A field without a zero reads as its first 255 bytes; bytes after the
    // first zero are not part of the name; a longer name is saved cut to
    // 255 bytes, so a zero follows.
    ghtest::ScratchDir dir;
    const std::string full(256, 'a');
    std::string padded = "kurz";
    padded += '\0';
    padded += "Rest";
    const std::string file = dir.write("k.dat", record(full, 0, 1, 0) + record(padded, 0, 1, 0));
    ConvolutionKernels list(GFileName(file.c_str()));
    list.loadKernels();
    ASSERT_EQ(list.kernels.count(), 2);
    expectKernel(*list.kernels[0], std::string(255, 'a'), 0, 1, 0);
    expectKernel(*list.kernels[1], "kurz", 0, 1, 0);
    ASSERT_TRUE(list.addKernel(GString(std::string(300, 'b').c_str()), *exported(2, 3, 4)));
    EXPECT_EQ(ghtest::readWhole(file), record(std::string(255, 'a'), 0, 1, 0) + record("kurz", 0, 1, 0) +
                                           record(std::string(255, 'b'), 2, 3, 4));
}

TEST(ConvolutionKernels, SaveAndDeleteAsThePanelsButtons)
{
    ghtest::ScratchDir dir;
    const std::string file = dir.write("k.dat", record("A", 0, 1, 0) + record("B", 10, 2, 3));
    ConvolutionKernels list(GFileName(file.c_str()));
    list.loadKernels();
    // A name the list holds already makes a second entry; an empty name is
    // taken as it is.
    ASSERT_TRUE(list.addKernel("A", *exported(50, 7, -7)));
    ASSERT_TRUE(list.addKernel("", *exported(60, 1, 0)));
    const std::string four =
        record("A", 0, 1, 0) + record("B", 10, 2, 3) + record("A", 50, 7, -7) + record("", 60, 1, 0);
    EXPECT_EQ(ghtest::readWhole(file), four);
    // Nothing selected, or an index beyond the list: rewritten unchanged.
    for (int index : {-1, 4}) {
        ASSERT_TRUE(list.deleteKernel(index));
        EXPECT_EQ(ghtest::readWhole(file), four) << index;
    }
    ASSERT_TRUE(list.deleteKernel(1));
    EXPECT_EQ(ghtest::readWhole(file), record("A", 0, 1, 0) + record("A", 50, 7, -7) + record("", 60, 1, 0));
    ConvolutionKernels again(GFileName(file.c_str()));
    again.loadKernels();
    EXPECT_STREQ(again.kernelNames().c_str(), "A\nA\n");
    // The save went through a file beside it, renamed over it.
    EXPECT_EQ(ghtest::folderListing(dir.path()), "k.dat");
}

}  // namespace
