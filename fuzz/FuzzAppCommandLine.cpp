// The program's own command line over arbitrary text: the line split as a
// second start's text would be (splitCommandLine), the same bytes as argv
// split at NUL bytes (splitArguments), and what a start forwards from either
// (forwardCommandLine, with the template editor's caller and rectangle): no
// argument is longer than the input, and every record sent is one the main
// window takes as well formed, with a rectangle given corner to corner.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AppMain.h"
#include "CopyDataRecords.h"
#include "PlatCopyData.h"

namespace {

void forwardAndCheck(const GStringVector& args, std::size_t inputSize)
{
    for (const GString& a : args)
        if (std::size_t(a.length()) > inputSize)
            __builtin_trap();
    plat::CopyDataRecorder recorder;
    forwardCommandLine(HWND(0x1234), args);
    for (const auto& m : recorder.messages()) {
        const CopyDataRecord record(uint32_t(m.dwData), m.payload.data(), m.payload.size());
        if (!record.isWellFormed())
            __builtin_trap();
        if (record.command() == cdTemplateEditor) {
            const ClipRect r = record.rectangle();
            if (r.left > r.right || r.top > r.bottom)
                __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    GStringVector fromLine;
    // The text up to its first NUL, as a C string holds it.
    splitCommandLine(GString(input.c_str()), fromLine);
    forwardAndCheck(fromLine, size);

    std::vector<std::string> pieces(1);
    for (char c : input) {
        if (c == '\0')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    std::vector<char*> argv;
    static char program[] = "glimmerhaus";
    argv.push_back(program);
    for (std::string& p : pieces)
        argv.push_back(&p[0]);
    argv.push_back(nullptr);
    GStringVector fromArgv;
    splitArguments(int(argv.size() - 1), argv.data(), fromArgv);
    forwardAndCheck(fromArgv, size);
    return 0;
}
