// Seeds of the fuzz targets over what the program reads of its own: its
// command line, its skin files, the values the services take from the
// settings files, the recommendation mail's body, and the Photo CD decoder
// on small regions (made from the decoder target's stored seeds).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "AppMain.h"
#include "CopyDataRecords.h"
#include "FuzzSeeds.h"
#include "GIniFile.h"
#include "GSkinDescriptor.h"
#include "GString.h"
#include "MainForm.h"
#include "PcdDecoder.h"
#include "PixelIO.h"
#include "PlatCopyData.h"

namespace ghtool {
namespace {

// Takes the string's bytes by its length, not up to a first zero, so a zero inside the text stays
// part of the seed; dvdLayoutArgv depends on that.
SeedBytes text(const std::string& s)
{
    return SeedBytes(s.begin(), s.end());
}

// A scratch file with the bytes, removed with the object.
class ScratchFile {
public:
    // Failure is not thrown: m_ok stays false if the file can't be made or written in full, so
    // callers ask ok() before they use path().
    explicit ScratchFile(const SeedBytes& bytes)
    {
        // mkstemp writes the name it finds over the X's, so the template has to be a writable
        // array and not a pointer to a literal.
        char templ[] = "/tmp/gh-seed-XXXXXX";
        const int fd = mkstemp(templ);
        if (fd < 0)
            return;
        // Kept before the write is tried, so that the destructor removes the file even when the
        // write falls short.
        m_path = templ;
        // An empty seed has nothing to write and counts as success; a short write counts as
        // failure.
        m_ok = bytes.empty() || write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        close(fd);
    }
    ~ScratchFile()
    {
        if (!m_path.empty())
            std::remove(m_path.c_str());
    }
    // A copy would remove the same file a second time, and the first to go would take it from the
    // other.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    bool ok() const { return m_ok; }
    GString path() const { return GString(m_path.c_str()); }

private:
    std::string m_path;
    bool m_ok = false;
};

// The records a start forwards from the arguments.
std::vector<plat::CopyDataRecorder::Message> forwarded(const GStringVector& args)
{
    // Stands before the forwarding, so that messages() holds what forwardCommandLine sent. The
    // window handle is a made-up value: the callers here look at the recorded messages alone.
    plat::CopyDataRecorder recorder;
    forwardCommandLine(HWND(0x1234), args);
    return recorder.messages();
}

SeedBytes templateEditorLine(const std::string&)
{
    // The corners come lower right first, (8,6) then (2,1), and the path has a blank inside
    // quotes. templateEditorAccepts expects the rectangle back in order, as 2,1,8,6.
    return text("-templateeditor 0x4711 8,6,2,1 \"/home/anna/Bilder/meine vorlage.png\"");
}

// Runs the seed the way a start does: split into arguments, forwarded, and the one message sent
// decoded again as a record. No message, or more than one, refuses the seed.
bool templateEditorAccepts(const SeedBytes& b)
{
    GStringVector args;
    splitCommandLine(GString(std::string(b.begin(), b.end()).c_str()), args);
    const auto sent = forwarded(args);
    if (sent.size() != 1)
        return false;
    const CopyDataRecord record(uint32_t(sent[0].dwData), sent[0].payload.data(), sent[0].payload.size());
    return record.isWellFormed() && record.command() == cdTemplateEditor && record.caller() == 0x4711 &&
           record.rectangle() == ClipRect(2, 1, 8, 6);
}

SeedBytes dvdLayoutArgv(const std::string&)
{
    const std::string argv[] = {"-dvdlayoutbackground", "/home/anna/DVD/hintergrund.png", "/home/anna/DVD/alpha.png",
                                "GlimmerhausLayoutFertig"};
    std::string joined;
    // The zero goes in front of each piece but the first, so four arguments hold three zeros and
    // none at the end. It is built as a string of length 1 because a "\0" literal would append
    // nothing.
    for (const std::string& a : argv)
        joined += (joined.empty() ? "" : std::string(1, '\0')) + a;
    return text(joined);
}

bool dvdLayoutAccepts(const SeedBytes& b)
{
    // Starting with one piece makes three zeros give four arguments; two zeros in a row give an
    // empty argument between them.
    std::vector<std::string> pieces(1);
    for (uint8_t c : b) {
        if (c == 0)
            pieces.emplace_back();
        else
            pieces.back() += char(c);
    }
    std::vector<char*> argv;
    static char program[] = "glimmerhaus";
    argv.push_back(program);
    // The pointers are taken once the splitting is done, since a growing vector could move the
    // strings. For an empty piece &p[0] points at its terminating zero.
    for (std::string& p : pieces)
        argv.push_back(&p[0]);
    argv.push_back(nullptr);
    GStringVector args;
    // The closing null is left out of the count: program name, four arguments and the null make
    // six entries, so the count passed is 5.
    splitArguments(int(argv.size() - 1), argv.data(), args);
    const auto sent = forwarded(args);
    return sent.size() == 1 && sent[0].dwData == cdDvdLayoutBackground;
}

// A skin file over the fuzz target's 40 x 24 image, and one over its cut copy.
SeedBytes iconsSkin(const std::string&)
{
    // The parts reach to the image's edges without leaving it: Dot is the last 2 x 2 pixels of 40
    // x 24, and the five 8-wide phases of Open start at 0 to 32 and end at 40.
    return text("<General><SkinImage>Skin.jpg</SkinImage></General>\n"
                "<IntValues><Gap>3</Gap></IntValues>\n"
                "<Snippets><Logo>(0,0,40,24)</Logo><Dot>(38,22,40,24)</Dot></Snippets>\n"
                "<ButtonPhases><Open>(8,8):(0,0)(8,0)(16,0)(24,0)(32,0)</Open></ButtonPhases>\n"
                "<BorderPhases><Top>(4,2):(0,16)(4,16)</Top></BorderPhases>\n");
}

SeedBytes cutImageSkin(const std::string&)
{
    return text("<General><SkinImage>Cut.jpg</SkinImage></General>\n"
                "<Snippets><Logo>(0,0,40,24)</Logo></Snippets>\n");
}

bool skinAccepts(const SeedBytes& b)
{
    // Whatever the descriptor throws on a text it can't take means refusal, not the end of the
    // tool. Both skin seeds share this check, hence the two image names.
    try {
        const GSkinDescriptor descriptor(std::string(b.begin(), b.end()).c_str());
        const GString image = descriptor.getString("General:SkinImage", "");
        return image == "Skin.jpg" || image == "Cut.jpg";
    } catch (...) {
        return false;
    }
}

SeedBytes serviceSettings(const std::string&)
{
    // Mixes plain values with edge cases: negative numbers, the largest signed 32-bit value,
    // SavedImages given twice, and links with different schemes or none.
    return text("[UpdateCheck]\nUpgradeDelay=2\nStartFrequency=3\nEndFrequency=-1\n"
                "[Statistics]\nStartCount=6\nLastUpdateDate=1700000000\n"
                "[EmbeddedPromotionDlg]\nManualLink=https://example.org/handbuch\nService1Link=file:///etc/passwd\n"
                "[MoreOptionsMenu]\nMenuName=Mehr\nLink1Name=Forum\nLink1=HTTP://example.org/forum\n"
                "Link2Name=Programm\nLink2=/usr/bin/xterm\n"
                "[RecommendationDlg]\nWebRecommendationLink=https://example.org/empfehlen\n"
                "[Web]\nUpdateUrl=http://example.org/update\nOnlineWorkshops=javascript:alert(1)\n"
                "[MessageDlgResult]\n1=3\n2=9\n3=-4\n"
                "[Counters]\nLoadFileFormatJPG=12\nSavedImages=2147483647\nSavedImages=1\n");
}

bool serviceSettingsAccepts(const SeedBytes& b)
{
    ScratchFile file(b);
    if (!file.ok())
        return false;
    const GIniFile ini(file.path());
    GStringVector counters;
    ini.getKeys("Counters", counters);
    // Three counters are expected from two names: LoadFileFormatJPG once and SavedImages twice, so
    // getKeys has to list a repeated key each time it occurs.
    return ini.readInt("UpdateCheck", "UpgradeDelay", 0) == 2 && counters.count() == 3 &&
           ini.readString("MoreOptionsMenu", "Link2Name", "") == "Programm";
}

SeedBytes mailBody(const std::string&)
{
    // Each doubled backslash in this literal is one in the file. The body thus holds backslash-n
    // pairs, one doubled backslash before an n, and a lone backslash as its last character.
    return text("Hallo,\\n\\nich arbeite gerade mit diesem Programm: https://example.org\\nGruss\\\\n und \\");
}

bool mailBodyAccepts(const SeedBytes& b)
{
    ScratchFile file(b);
    GString body;
    // The decoded body starts with the six characters "Hallo,", so the two line breaks are found
    // at 6.
    return file.ok() && loadRecommendationBody(file.path(), body) && body.find("\n\nich") > 0;
}

// The decoder target's seed (a control byte, then what follows 0xC2000)
// behind the small target's seven bytes: level, rotation, region.
SeedBytes pcdSmall(const std::string& corpusDir, const char* decoderSeed, uint8_t control, uint8_t width,
                   uint8_t height, uint16_t left, uint16_t top)
{
    SeedBytes stored;
    std::string error;
    // A missing or empty stored seed gives an empty result, which pcdSmallAccepts refuses for
    // having fewer than seven bytes.
    if (!readWholeFile(corpusDir + "/pcd_decoder/" + decoderSeed, stored, error) || stored.empty())
        return SeedBytes();
    // Left and top go low byte first, as pcdSmallAccepts puts them together: 704 is 0x2C0 and
    // becomes 0xC0, 0x02.
    SeedBytes b = {control, width, height, uint8_t(left), uint8_t(left >> 8), uint8_t(top), uint8_t(top >> 8)};
    // The stored seed's own control byte is skipped; the seven bytes above take its place.
    b.insert(b.end(), stored.begin() + 1, stored.end());
    return b;
}

SeedBytes pcdLevel4Region(const std::string& corpusDir)
{
    // Level 4 (3 + 1), upright, 64 x 16 at (96, 0): the seed's first rows.
    return pcdSmall(corpusDir, "level4.bin", 3, 7, 1, 96, 0);
}

SeedBytes pcdLevel5Turned(const std::string& corpusDir)
{
    // Level 5, a quarter turn, 32 x 64 at (0, 200).
    return pcdSmall(corpusDir, "level5.bin", 4 | 1 << 3, 3, 7, 0, 200);
}

// The Photo CD base image is 768 x 512, and a half turn keeps these sides, so a 64 x 64 region at
// (704, 448) ends exactly at 768 and 512.
SeedBytes pcdBaseCorner(const std::string& corpusDir)
{
    // Base (level 3) of the zero plain levels, turned twice, the far corner.
    return pcdSmall(corpusDir, "level4.bin", 2 | 2 << 3, 7, 7, 704, 448);
}

bool pcdSmallAccepts(const SeedBytes& b)
{
    if (b.size() < 7)
        return false;
    // The seed carries just what follows the first 0xC2000 bytes of a file, so those are put back
    // as zeros before the image is opened.
    std::vector<uint8_t> file(0xC2000, 0);
    file.insert(file.end(), b.begin() + 7, b.end());
    PcdImage image;
    if (pcdOpenData(image, std::move(file)) < 0)
        return false;
    int left = b[3] | b[4] << 8, top = b[5] | b[6] << 8;
    int width = 8 * (1 + (b[1] & 7)), height = 8 * (1 + (b[2] & 7));
    // The control byte's low three bits choose the level and the next two the quarter turns. For 4
    // | 1 << 3 that is level 1 + 4 % 5 = 5 and one turn; the values 5 to 7 wrap round to levels 1
    // to 3.
    return pcdSelect(image, 1 + (b[0] & 7) % 5, 0, (b[0] >> 3) & 3, &left, &top, &width, &height) == 0 &&
           pcdDecode(image) == 0;
}

// Each row names the fuzz target, the seed, the function that makes it and the check that the
// program's own reader takes it. Makers get the corpus directory, which the pcd_small ones alone
// read from.
const FuzzSeed kSeeds[] = {
    {"app_command_line", "template-editor", templateEditorLine, templateEditorAccepts},
    {"app_command_line", "dvd-layout-argv", dvdLayoutArgv, dvdLayoutAccepts},
    {"skin_file", "icons.skin", iconsSkin, skinAccepts},
    {"skin_file", "cut-image.skin", cutImageSkin, skinAccepts},
    {"service_settings", "every-service.ini", serviceSettings, serviceSettingsAccepts},
    {"recommendation_mail", "body.txt", mailBody, mailBodyAccepts},
    {"pcd_small", "level4-region", pcdLevel4Region, pcdSmallAccepts},
    {"pcd_small", "level5-turned", pcdLevel5Turned, pcdSmallAccepts},
    {"pcd_small", "base-far-corner", pcdBaseCorner, pcdSmallAccepts},
};

GHTOOL_FUZZ_SEEDS(kSeeds);

}  // namespace
}  // namespace ghtool
