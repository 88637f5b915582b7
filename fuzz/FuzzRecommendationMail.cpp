// The recommendation mail's body file (Install.cfg names it; anyone may edit
// it) over arbitrary bytes: it loads whole or not at all, and its text is
// the file's with every "\n" pair, taken left to right, made a line break.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "GString.h"
#include "MainForm.h"

namespace {

std::string g_path;

void removeFile()
{
    std::remove(g_path.c_str());
}

const std::string& bodyPath()
{
    if (g_path.empty()) {
        char templ[] = "/tmp/gh-fuzz-mail-body-XXXXXX";
        const int fd = mkstemp(templ);
        if (fd < 0)
            __builtin_trap();
        close(fd);
        g_path = templ;
        std::atexit(removeFile);
    }
    return g_path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(bodyPath().c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size))
        __builtin_trap();
    std::fclose(f);
    GString body;
    if (!loadRecommendationBody(GString(bodyPath().c_str()), body)) {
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
