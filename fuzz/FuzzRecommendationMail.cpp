// The recommendation mail's body file (Install.cfg names it; anyone may edit
// it) over arbitrary bytes: it loads whole or not at all, and its text is
// the file's with every "\n" pair, taken left to right, made a line break.

#include <cstddef>
#include <cstdint>
#include <string>

#include "GString.h"
#include "MainForm.h"
#include "ScratchFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzscratch::writeFile("body.txt", data, size);
    GString body;
    if (!loadRecommendationBody(GString(path.c_str()), body)) {
        // Only an empty file is no body.
        if (size != 0)
            __builtin_trap();
        return 0;
    }
    std::string expected;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\\' && i + 1 < size && data[i + 1] == 'n') {
            expected += '\n';
            ++i;
        } else {
            expected += char(data[i]);
        }
    }
    if (std::string(body.c_str(), size_t(body.length())) != expected)
        __builtin_trap();
    return 0;
}
