// ghtool subcommands over the class library layer: bitmaps, string lists and
// timers.

#include <cstdio>
#include <iostream>
#include <sstream>

#include "GhTool.h"
#include "PlatClock.h"
#include "PlatEventLoop.h"
#include "VclGraphics.h"
#include "VclStrings.h"
#include "VclTimer.h"

namespace ghtool {
namespace {

int cmdVclBitmap(const Args& args)
{
    if (args.size() < 2)
        return usage("vcl-bitmap");
    bool setFormat = false;
    TPixelFormat format = pf24bit;
    bool fill = false;
    long long fillRow = 0;
    uint32_t fillColour = 0;
    // Options follow the two file names in any order, and a repeated one replaces the earlier
    // value. An option without its value fails the i + 1 test and ends in the usage text.
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--format" && i + 1 < args.size()) {
            const std::string& f = args[++i];
            if (f == "pf24bit")
                format = pf24bit;
            else if (f == "pf32bit")
                format = pf32bit;
            else
                return fail("--format takes pf24bit or pf32bit, not " + f);
            setFormat = true;
        } else if (args[i] == "--scanline-fill" && i + 1 < args.size()) {
            const std::string& v = args[++i];
            const std::size_t comma = v.find(',');
            long long colour = 0;
            // Exactly six hex digits must follow the comma. For "5,FF8000" the comma is at 1 and
            // the length is 8, so 8 - 1 - 1 = 6. This check also means that stoll below cannot
            // throw.
            if (comma == std::string::npos || !parseInt(v.substr(0, comma), fillRow) || v.size() - comma - 1 != 6 ||
                v.find_first_not_of("0123456789abcdefABCDEF", comma + 1) != std::string::npos)
                return fail("--scanline-fill takes ROW,RRGGBB");
            colour = std::stoll(v.substr(comma + 1), nullptr, 16);
            fillColour = uint32_t(colour);
            fill = true;
        } else {
            return usage("vcl-bitmap");
        }
    }
    TBitmap bitmap;
    try {
        bitmap.LoadFromFile(args[0].c_str());
        if (setFormat)
            bitmap.SetPixelFormat(format);
        if (fill) {
            // Read after any --format change, so the fill uses the layout that will be saved and
            // not that of the input.
            const TPixelFormat f = bitmap.GetPixelFormat();
            if (f != pf24bit && f != pf32bit)
                return fail("--scanline-fill needs a bitmap of pf24bit or pf32bit");
            auto* row = static_cast<uint8_t*>(bitmap.GetScanLine(int(fillRow)));
            if (fillRow < 0 || !row)
                return fail("row " + std::to_string(fillRow) + " is outside the bitmap");
            const int bytes = f == pf24bit ? 3 : 4;
            for (int x = 0; x < bitmap.GetWidth(); ++x) {
                uint8_t* p = row + x * bytes;
                // Pixels are stored blue first: FF8000 is written as the bytes 00, 80, FF.
                p[0] = uint8_t(fillColour);
                p[1] = uint8_t(fillColour >> 8);
                p[2] = uint8_t(fillColour >> 16);
                // The fourth byte exists only in the 32-bit layout; writing it for 24-bit pixels
                // would overwrite the next pixel and run past the last one.
                if (bytes == 4)
                    p[3] = 0xFF;
            }
        }
        // All failures above return or throw before this point, so OUT is written only from a
        // complete result.
        bitmap.SaveToFile(args[1].c_str());
    } catch (const Exception& e) {
        return fail(e.GetMessage().std());
    }
    return 0;
}

int cmdVclStrings(const Args& args)
{
    // The options are applied while the list is empty, so the sorting and duplicate rules are
    // already set when SetText adds the lines.
    TStringList list;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--sorted") {
            list.SetSorted(true);
        } else if (args[i] == "--dup" && i + 1 < args.size()) {
            const std::string& d = args[++i];
            if (d == "ignore")
                list.SetDuplicates(dupIgnore);
            else if (d == "accept")
                list.SetDuplicates(dupAccept);
            else
                return fail("--dup takes ignore or accept, not " + d);
        } else {
            return usage("vcl-strings");
        }
    }
    // Input is read to its end only after all options were accepted, so a wrong option fails
    // without waiting for stdin.
    std::ostringstream in;
    in << std::cin.rdbuf();
    list.SetText(AnsiString(in.str()));
    const AnsiString text = list.GetText();
    // Written by length and not as a C string, so zero bytes do not cut the text and no extra line
    // end is added.
    std::fwrite(text.c_str(), 1, std::size_t(text.Length()), stdout);
    return 0;
}

// Unlike a plain counter, this prints the milliseconds since begin; the tick count only decides
// when to stop.
class TickPrinter {
public:
    TickPrinter(long long count, uint64_t begin) : m_count(count), m_begin(begin) {}

    void onTimer(TObject* sender)
    {
        std::printf("tick %llu\n", static_cast<unsigned long long>(plat::monotonicMilliseconds() - m_begin));
        std::fflush(stdout);
        // With N 2 the second call finds 2 == 2, disables the timer and lets cmdVclTimer's loop
        // end.
        if (++m_ticks == m_count) {
            // The downcast holds because this handler is attached only to a TTimer.
            static_cast<TTimer*>(sender)->SetEnabled(false);
            m_running = false;
        }
    }

    bool m_running = true;

private:
    long long m_count;
    uint64_t m_begin;
    long long m_ticks = 0;
};

int cmdVclTimer(const Args& args)
{
    long long ms = 0;
    long long count = 0;
    if (args.size() != 2)
        return usage("vcl-timer");
    // Zero is refused because a VCL timer with interval 0 does not fire, which would leave the
    // loop below waiting for ever.
    if (!parseInt(args[0], ms) || ms < 1 || ms > 0x7fffffff)
        return fail("MS must be an interval from 1 to 2147483647");
    if (!parseInt(args[1], count) || count < 0 || count > 1000000)
        return fail("N must be a count from 0 to 1000000");
    // Taken before the timer is set up, so the tick times and the final total share one starting
    // point.
    const uint64_t begin = plat::monotonicMilliseconds();
    TickPrinter printer(count, begin);
    // N 0 skips the loop, as the count compared in onTimer starts at 1 and would never reach 0.
    if (count > 0) {
        // There is no start call: a TTimer is enabled from its creation and runs once it has an
        // interval and a handler. Its scope ends before that of printer, which the handler points
        // to.
        TTimer timer(nullptr);
        timer.SetInterval(unsigned(ms));
        timer.SetOnTimer(TNotifyEvent(&printer, &TickPrinter::onTimer));
        plat::EventLoop::current().runWhile(printer.m_running);
    }
    std::printf("elapsed %llu\n", static_cast<unsigned long long>(plat::monotonicMilliseconds() - begin));
    return 0;
}

const Command kCommands[] = {
    {"vcl-bitmap", "IN.bmp OUT.bmp [--format pf24bit|pf32bit] [--scanline-fill ROW,RRGGBB]",
     "load a BMP into a TBitmap, change its PixelFormat, fill row ROW (from the top) through ScanLine, save",
     cmdVclBitmap},
    {"vcl-strings", "[--sorted] [--dup ignore|accept]",
     "put the lines of stdin into a TStringList and write its Text (CR LF) to stdout", cmdVclStrings},
    {"vcl-timer", "MS N", "run a TTimer of MS milliseconds for N ticks: 'tick T' each, then 'elapsed T'",
     cmdVclTimer},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
