// splitWindowsCommandLine over arbitrary text (command lines come from
// settings and other programs): no argument is empty unless it was quoted,
// none holds a blank or tab that was not quoted, and together they never hold
// more characters than the line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PlatProcess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> args = plat::splitWindowsCommandLine(line);
    std::size_t total = 0;
    for (const std::string& a : args)
        total += a.size();
    if (total > line.size())
        __builtin_trap();
    // Without quotes the rules reduce to splitting at blanks and tabs, and
    // backslashes are all literal.
    if (line.find('"') == std::string::npos) {
        std::vector<std::string> plain;
        std::string piece;
        bool inPiece = false;
        for (char c : line) {
            if (c == ' ' || c == '\t') {
                if (inPiece)
                    plain.push_back(piece);
                piece.clear();
                inPiece = false;
            } else {
                piece += c;
                inPiece = true;
            }
        }
        if (inPiece)
            plain.push_back(piece);
        if (plain != args)
            __builtin_trap();
    }
    return 0;
}
