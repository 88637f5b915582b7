// ghtool subcommands over ExifTags.

#include <cstdio>
#include <string>

#include "ExifTags.h"
#include "GException.h"
#include "GFileStream.h"
#include "GhTool.h"

namespace ghtool {
namespace {

void printMap(const char* mapName, const ExifTagMap& map)
{
    for (const auto& entry : map) {
        const ExifTag& tag = *entry.second;
        std::printf("%s\t%u\t", mapName, unsigned(tag.id));
        std::fwrite(tag.name.data(), 1, static_cast<size_t>(tag.name.length()), stdout);
        std::fputc('\t', stdout);
        std::fwrite(tag.value.data(), 1, static_cast<size_t>(tag.value.length()), stdout);
        std::fputc('\n', stdout);
    }
}

// One entry a line: map, tag number, name, value text, tab-separated; the
// main map first, each in ascending tag order.
int cmdExif(const Args& args)
{
    if (args.size() != 1)
        return usage("exif");
    try {
        GFileStream in(args[0].c_str(), GFileStream::OpenExisting, GStream::AccessRead);
        ExifTags tags;
        if (!tags.parse(in))
            return fail("no Exif block read from " + args[0]);
        printMap("main", tags.mainTags);
        printMap("thumb", tags.thumbnailTags);
    } catch (const GExFileStreamError&) {
        return fail("cannot open " + args[0]);
    }
    return 0;
}

const Command kCommands[] = {
    {"exif", "FILE", "the EXIF entries of a JPEG file: main|thumb, tag, name, value text (tab-separated)", cmdExif},
};

}  // namespace
}  // namespace ghtool

GHTOOL_COMMANDS(ghtool::kCommands);
