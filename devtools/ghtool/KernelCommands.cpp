// ghtool kernels: the named kernels of the user convolution in a kernel file,
// through the list class the convolution panel uses: loaded, changed (a
// kernel added or one deleted, then saved as the panel's buttons do) and
// listed one kernel a line.

#include <cstdio>
#include <string>
#include <vector>

#include "ConvolutionKernels.h"
#include "FxConvolution.h"
#include "GhTool.h"

namespace ghtool {
namespace {

// NAME<TAB>DIVISOR<TAB>BIAS<TAB>K0,...,K24 in decimal.
void printKernel(const GParamSet& set)
{
    // Everything starts at zero and the getters' results are not checked, so an entry missing from
    // the set prints as 0 instead of an undefined value.
    int kernel[FxConvolution::kKernelCells] = {};
    int divisor = 0, bias = 0;
    set.getIntArray("Kernel", kernel, FxConvolution::kKernelCells);
    set.getInt("Divisor", divisor);
    set.getInt("Bias", bias);
    std::string weights;
    for (int i = 0; i < FxConvolution::kKernelCells; ++i)
        weights += (i ? "," : "") + std::to_string(kernel[i]);
    std::printf("%s\t%d\t%d\t%s\n", set.name().c_str(), divisor, bias, weights.c_str());
}

// Loads the kernel list, makes at most one change, and prints the list as it then stands in
// memory, without reading the file again. When a change reports failure, the command ends with an
// error and prints no list.
int cmdKernels(const Args& args)
{
    // The three forms differ in argument count: 1 lists, 3 deletes, 6 adds. The option word is
    // checked here, so the branches below need to test the count only.
    if (args.size() != 1 && !(args.size() == 3 && args[1] == "--delete") &&
        !(args.size() == 6 && args[1] == "--add"))
        return usage("kernels");
    ConvolutionKernels list(GFileName(args[0].c_str()));
    list.loadKernels();
    // Plain listing changes nothing and must not be taken for a failed save, hence true from the
    // start.
    bool saved = true;
    if (args.size() == 3) {
        long long index = 0;
        // The range test keeps the cast to int exact; whether the index exists in the list is left
        // to deleteKernel.
        if (!parseInt(args[2], index) || index < INT32_MIN || index > INT32_MAX)
            return fail("--delete wants an index, not '" + args[2] + "'");
        saved = list.deleteKernel(int(index));
    } else if (args.size() == 6) {
        std::vector<int32_t> kernel, divisor, bias;
        if (!parseInt32List(args[3], ',', FxConvolution::kKernelCells, kernel))
            return fail("--add wants 25 weights separated by commas, not '" + args[3] + "'");
        // Divisor and bias are read as lists of length one, so "1,2" is refused and element 0 is
        // present afterwards.
        if (!parseInt32List(args[4], ',', 1, divisor) || !parseInt32List(args[5], ',', 1, bias))
            return fail("--add wants a divisor and a bias, not '" + args[4] + "' '" + args[5] + "'");
        // The numbers pass through an FxConvolution so that its exportParams builds the set. The
        // names printKernel reads back, such as "Divisor", have to agree with what it exports.
        FxConvolution fx;
        for (int i = 0; i < FxConvolution::kKernelCells; ++i)
            fx.kernel[i] = kernel[std::size_t(i)];
        fx.divisor = divisor[0];
        fx.bias = bias[0];
        GParamSet params;
        fx.exportParams(params);
        saved = list.addKernel(GString(args[2].c_str()), params);
    }
    if (!saved)
        return fail("cannot save " + args[0]);
    for (const GParamSet* set : list.kernels)
        printKernel(*set);
    return 0;
}

const Command kCommands[] = {
    {"kernels", "FILE [--add NAME K0,...,K24 DIVISOR BIAS | --delete INDEX]",
     "list the named kernels of a kernel file (NAME, DIVISOR, BIAS, K0..K24 a line), after adding or deleting "
     "one and saving", cmdKernels},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
