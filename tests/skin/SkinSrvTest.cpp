/*
 * Checks that the skin service fills all its slots from two sources, resources of the application
 * module and skin files in a folder, and that it fails cleanly. The tests make both sources
 * themselves: tiny descriptors that differ in their number of snippets, so a skin found in the
 * wrong slot shows by its count. The resources are registered once for the whole program, while
 * each test writes the files into a scratch folder and selects the module before it creates a
 * service. The service also publishes skins through the global gcEnv() hooks, which must be empty
 * again after it is destroyed or after its constructor throws.
 */
#include "SkinSrv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../support/ScratchDir.h"
#include "GException.h"
#include "GFormSkin.h"
#include "GModule.h"
#include "GSkinDescriptor.h"
#include "GcEnv.h"
#include "JpegMemory.h"
#include "LoaderSrv.h"
#include "PlatMessage.h"
#include "PlatResource.h"

namespace {

// Module handles of this test: one with every built-in skin, one with all
// but the tutorial image.
constexpr HINSTANCE kFullModule = 0x6401;
constexpr HINSTANCE kPartialModule = 0x6402;

// A plain 32 by 16 picture; its content does not matter, as only counts and heights are compared.
// The bytes are copied by length, since JPEG data may contain zeros.
std::string jpegBytes()
{
    std::vector<uint8_t> bgra(32 * 16 * 4, 200);
    JpegEncodeParams params;
    params.quality = 95;
    std::size_t length = 0;
    uint8_t* block = encodeJpegToMemory(bgra.data(), 32, 16, params, length);
    std::string bytes(reinterpret_cast<const char*>(block), length);
    std::free(block);
    return bytes;
}

// A descriptor whose skin has `n` snippets: the slots tell each other apart
// by their count. No terminator in the resource's bytes.
std::string sectionsWith(int n)
{
    std::string xml = "<Snippets>";
    for (int i = 0; i < n; ++i)
        xml += "<S" + std::to_string(i) + ">(0,0,2,2)</S" + std::to_string(i) + ">";
    // The title height follows the count too, so n = 2 gives 22 and n = 3 gives 23, a second mark
    // to tell the skins by.
    return xml + "</Snippets><TitleBar Height=\"" + std::to_string(20 + n) + "\"/>";
}

// The built-in ones name an image that nothing reads.
std::string descriptorWith(int n)
{
    return "<General><SkinFile>ignored.jpg</SkinFile></General>" + sectionsWith(n);
}

// The resource entries point into these strings, so the object must stay in place and unchanged
// for as long as the modules are registered.
struct Resources {
    std::string jpeg = jpegBytes();
    std::string controls = descriptorWith(1), main = descriptorWith(2), picWin = descriptorWith(3),
                tutor = descriptorWith(6);
    std::vector<plat::ResourceEntry> full, partial;

    // Borrows the string's bytes without copying. The size leaves out the string's closing zero.
    static plat::ResourceEntry raw(const char* name, const std::string& bytes)
    {
        return {name, plat::ResourceKind::RawData, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, 0};
    }
    Resources()
    {
        full = {raw("SKIN_CONTROLS", controls), raw("JPG_CONTROLS", jpeg), raw("SKIN_MAIN", main),
                raw("JPG_MAIN", jpeg),          raw("SKIN_PICWIN", picWin), raw("JPG_PICWIN", jpeg),
                raw("SKIN_TUTOR", tutor),       raw("JPG_TUTOR", jpeg)};
        // Drops just the last entry, the tutorial's image, while its descriptor stays. JPG_TUTOR
        // must therefore remain last in the list above.
        partial.assign(full.begin(), full.end() - 1);
        plat::registerResources(kFullModule, full.data(), full.size());
        plat::registerResources(kPartialModule, partial.data(), partial.size());
    }
};

const Resources& resources()
{
    // Built at the first call, so the modules are registered exactly once however many tests ask.
    static const Resources r;
    return r;
}

// File skins and their snippet counts, which tell the slots apart.
const std::pair<const char*, int> kFileSkins[] = {
    {"Icons.skin", 4},         {"Browser.skin", 7},          {"MainTb.skin", 8},
    {"MainTbButtons.skin", 9}, {"ToolParamsTb.skin", 10},    {"ToolsTb.skin", 11},
    {"ToolsTbButtons.skin", 12}, {"PromoDlgBackground.skin", 13}, {"PromoDlgIcons.skin", 14},
};

// Its members are public because the failure cases change the folder through plain functions that
// get the fixture as an argument.
class SkinSrvTest : public ::testing::Test {
public:
    void SetUp() override
    {
        resources();
        initAppModule(kFullModule);
        // Paths are made by simple joining, so each folder ends with a slash.
        folder = dir.path() + "/";
        skins = folder + "skins/gm/classic/";
        std::filesystem::create_directories(skins);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a service reads it.
        std::ofstream(skins + "img.jpg", std::ios::binary) << resources().jpeg;
        for (const auto& [name, n] : kFileSkins)
            writeSkin(name, "<General><SkinImage>img.jpg</SkinImage></General>" + sectionsWith(n));
    }
    void TearDown() override { initAppModule(0); }

    // Replaces a file that already exists, which lets a case spoil one skin after SetUp has
    // written them all.
    void writeSkin(const char* name, const std::string& xml) { std::ofstream(skins + name) << xml; }

    ghtest::ScratchDir dir;
    std::string folder, skins;
    LoaderSrv loader;
};

}  // namespace

TEST_F(SkinSrvTest, LoadsTheFourteenSlotsWithSlotThreeAnAliasOfSlotTwo)
{
    plat::ScopedMessageRecorder recorder;
    {
        SkinSrv service(folder.c_str(), loader);
        EXPECT_EQ(service.skinFolder(), GString((folder + "skins/gm/classic/").c_str()));
        // Counts 1, 2, 3 and 6 come from the resources, 4 and 7 to 14 from the files. Two slots
        // expect 3, and the pointer comparison below shows that they share one skin.
        const std::pair<const GSkin*, std::size_t> slots[] = {
            {service.controlsSkin, 1},        {service.mainSkin, 2},           {service.picWinSkin, 3},
            {service.dialogSkin, 3},          {service.iconsSkin, 4},          {service.tutorSkin, 6},
            {service.browserSkin, 7},         {service.mainTbSkin, 8},         {service.mainTbButtonsSkin, 9},
            {service.toolParamsTbSkin, 10},   {service.toolsTbSkin, 11},       {service.toolsTbButtonsSkin, 12},
            {service.promoDlgBackgroundSkin, 13}, {service.promoDlgIconsSkin, 14},
        };
        for (std::size_t i = 0; i < std::size(slots); ++i) {
            ASSERT_NE(slots[i].first, nullptr) << "slot " << i;
            EXPECT_EQ(slots[i].first->snippetMap().size(), slots[i].second) << "slot " << i;
        }
        EXPECT_EQ(service.dialogSkin, service.picWinSkin);
        EXPECT_EQ(service.mainSkin->titleBarHeight, 22);
        EXPECT_EQ(service.picWinSkin->titleBarHeight, 23);

        EXPECT_EQ(gcEnv().controlsSkin(), service.controlsSkin);
        EXPECT_EQ(gcEnv().tutorSkin(), service.tutorSkin);
        EXPECT_EQ(service.getSkinByName("SkinTutor"), service.tutorSkin);
        EXPECT_EQ(gcEnv().skinByName("SkinTutor"), service.tutorSkin);
        EXPECT_TRUE(recorder.messages().empty());
        // Names must match in case, and "SkinControls" is unknown although that slot is filled.
        // Each failed lookup returns null and leaves one message.
        EXPECT_EQ(service.getSkinByName("skintutor"), nullptr);
        EXPECT_EQ(service.getSkinByName("SkinControls"), nullptr);
        const auto messages = recorder.messages();
        ASSERT_EQ(messages.size(), 2u);
        // The message proper follows the first blank line; before it stands the source place,
        // checked next by its beginning.
        EXPECT_EQ(messages[0].text.substr(messages[0].text.find("\n\n") + 2), "[SkinSrv] Unknown skin: skintutor");
        EXPECT_EQ(messages[0].text.rfind("skin/SkinSrv.cpp (", 0), 0u) << messages[0].text;
    }
    // Both hooks led to the service, so its end has to empty them.
    EXPECT_EQ(gcEnv().controlsSkin, nullptr);
    EXPECT_EQ(gcEnv().skinByName, nullptr);
}

TEST_F(SkinSrvTest, FailuresPassTheExceptionOnNamingTheFileAndKeepNothing)
{
    struct Case {
        const char* what;
        void (*prepare)(SkinSrvTest& t);
        int kind;           // 0 file stream, 1 descriptor, 2 resource
        const char* names;  // the end of the exception's text, below the skin folder
    };
    // All file skins share img.jpg, yet the error has to name Icons.skin as the one that asked.
    // Without a SkinImage entry the image path is just the folder, hence "SKINS/ of".
    const Case cases[] = {
        {"an image file missing", [](SkinSrvTest& t) { std::filesystem::remove(t.skins + "img.jpg"); }, 0,
         "img.jpg of SKINS/Icons.skin"},
        {"no SkinImage entry", [](SkinSrvTest& t) { t.writeSkin("Browser.skin", "<General/><Snippets/>"); }, 0,
         "SKINS/ of SKINS/Browser.skin"},
        {"a skin file missing", [](SkinSrvTest& t) { std::filesystem::remove(t.skins + "PromoDlgIcons.skin"); }, 1,
         "SKINS/PromoDlgIcons.skin"},
        {"a descriptor that does not parse",
         [](SkinSrvTest& t) { t.writeSkin("ToolsTb.skin", "<General><SkinImage>img.jpg</General>"); }, 1,
         "SKINS/ToolsTb.skin"},
        {"a built-in resource missing", [](SkinSrvTest&) { initAppModule(kPartialModule); }, 2, "JPG_TUTOR"},
    };
    for (const Case& c : cases) {
        // Runs again for every case, so the files and the module changed by the case before are
        // whole again.
        SetUp();
        c.prepare(*this);
        std::string names = c.names;
        // Puts the scratch folder in place of each six-character "SKINS/". The search minds case,
        // so the "skins/" inside the folder's own path is not found again.
        for (std::size_t at; (at = names.find("SKINS/")) != std::string::npos;)
            names.replace(at, 6, skins);
        plat::ScopedMessageRecorder recorder;
        // Stays -1 if nothing is thrown, which matches no case and so fails it.
        int kind = -1;
        std::string text;
        try {
            SkinSrv service(folder.c_str(), loader);
        } catch (const GExFileStreamError& e) {
            kind = 0;
            text = e.what();
        } catch (const ExPathAccessXmlDoc& e) {
            kind = 1;
            text = e.what();
        } catch (const ExSkinResourceMissing& e) {
            kind = 2;
            text = e.what();
        }
        EXPECT_EQ(kind, c.kind) << c.what;
        EXPECT_EQ(text.rfind("[SkinSrv] ", 0), 0u) << c.what << ": " << text;
        EXPECT_GE(text.size(), names.size()) << c.what << ": " << text;
        // Compares only the end of the text. The minimum keeps the start from running below zero
        // when the text is shorter than expected.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), names.size())), names) << c.what;
        // The constructor threw, so no destructor ran; the constructor itself must leave no hook
        // behind.
        EXPECT_EQ(gcEnv().controlsSkin, nullptr) << c.what;
        TearDown();
    }
}

TEST(SkinSrvResources, TheTextNeedsNoTerminatorOfItsOwn)
{
    // The resource bytes end right after the last element, with no zero:
    // the service parses a terminated copy.
    const std::string& text = resources().controls;
    ASSERT_NE(text.back(), '\0');
    // The copy supplies the closing zero through c_str() and lives only until the end of this
    // declaration.
    GSkinDescriptor parsed(std::string(text).c_str());
    EXPECT_EQ(parsed.getString("General:SkinFile", ""), "ignored.jpg");
}
