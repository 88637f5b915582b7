// The skins the build draws, loaded through the service from the program's
// resource table and the skin folder the build lays out beside ghtool.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "GFormSkin.h"
#include "GModule.h"
#include "LoaderSrv.h"
#include "PlatResource.h"
#include "SkinSrv.h"

namespace {

// "W", "H" or "*" against a bitmap side.
bool sideMatches(const std::string& want, int got)
{
    // The number is compared as decimal text, so a side written with a leading zero wouldn't
    // match.
    return want == "*" || want == std::to_string(got);
}

// Sets the application module for one test and resets it to 0 at the end. Tests declare it first,
// so it is destroyed last, after the service and the loader.
struct ProgramModule {
    ProgramModule() { initAppModule(plat::programInstance()); }
    ~ProgramModule() { initAppModule(0); }
};

}  // namespace

TEST(GeneratedSkins, EveryChecklistLineResolvesWithItsKindAndSize)
{
    ProgramModule module;
    LoaderSrv loader;
    SkinSrv service(GH_PROGRAM_FOLDER, loader);
    // Keys are the skin names as the checklist spells them, case included. A null skin fails only
    // once a line names it.
    const std::map<std::string, const GSkin*> skins = {
        {"CONTROLS", service.controlsSkin},
        {"MAIN", service.mainSkin},
        {"PICWIN", service.picWinSkin},
        {"TUTOR", service.tutorSkin},
        {"Icons.skin", service.iconsSkin},
        {"MainTb.skin", service.mainTbSkin},
        {"MainTbButtons.skin", service.mainTbButtonsSkin},
        {"ToolParamsTb.skin", service.toolParamsTbSkin},
        {"ToolsTb.skin", service.toolsTbSkin},
        {"ToolsTbButtons.skin", service.toolsTbButtonsSkin},
        {"Browser.skin", service.browserSkin},
        {"PromoDlgBackground.skin", service.promoDlgBackgroundSkin},
        {"PromoDlgIcons.skin", service.promoDlgIconsSkin},
    };
    std::ifstream list(GH_SOURCE_DIR "/resources/skins/pieces.txt");
    ASSERT_TRUE(list) << "no checklist";
    std::string line;
    int lines = 0;
    // The number is raised in the loop header, so lines skipped with continue still count and
    // failure messages give the real position in the list.
    for (int number = 1; std::getline(list, line); ++number) {
        // Everything from '#' on is dropped. Without a '#', find returns npos and substr keeps the
        // whole line.
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string skinName, kind, name, size;
        if (!(fields >> skinName))
            continue;
        ++lines;
        // The size is optional: when it is absent the string stays empty and the size check
        // further down is skipped.
        fields >> kind >> name >> size;
        const std::string where = "pieces.txt:" + std::to_string(number) + " " + skinName + " " + name;
        ASSERT_FALSE(name.empty()) << where;
        const auto skin = skins.find(skinName);
        ASSERT_NE(skin, skins.end()) << where << ": no such skin";
        ASSERT_NE(skin->second, nullptr) << where;
        const GBitmap* bitmap = nullptr;
        if (kind == "snippet") {
            bitmap = skin->second->getSnippet(name.c_str());
        } else if (kind == "phases") {
            const GButtonPhases* p = skin->second->getButtonPhases(name.c_str());
            ASSERT_NE(p, nullptr) << where;
            // Each further phase must exist and match the normal one in size, so checking the
            // normal bitmap against the list covers all five.
            for (const GBitmap* phase : {p->hot, p->pressed, p->disabled, p->down}) {
                ASSERT_NE(phase, nullptr) << where;
                EXPECT_EQ(phase->getSize(), p->normal->getSize()) << where;
            }
            bitmap = p->normal;
        } else if (kind == "border") {
            const GBorderPhases* p = skin->second->getBorderPhases(name.c_str());
            ASSERT_NE(p, nullptr) << where;
            ASSERT_NE(p->inactive, nullptr) << where;
            EXPECT_EQ(p->inactive->getSize(), p->active->getSize()) << where;
            bitmap = p->active;
        } else if (kind == "int") {
            // An int entry has no bitmap, so it only has to be present, and the loop moves on
            // before the bitmap checks.
            EXPECT_EQ(skin->second->intValueMap().count(name.c_str()), 1u) << where;
            continue;
        } else {
            // Records the failure without ending the test, so the remaining lines are still
            // checked.
            ADD_FAILURE() << where << ": unknown kind " << kind;
            continue;
        }
        ASSERT_NE(bitmap, nullptr) << where;
        if (!size.empty()) {
            const std::size_t x = size.find('x');
            ASSERT_NE(x, std::string::npos) << where;
            // The part before the 'x' is the width and the rest the height: "14x*" accepts a
            // bitmap 14 wide of whatever height.
            EXPECT_TRUE(sideMatches(size.substr(0, x), bitmap->getSize().width) &&
                        sideMatches(size.substr(x + 1), bitmap->getSize().height))
                << where << ": " << bitmap->getSize().width << "x" << bitmap->getSize().height << " for " << size;
        }
    }
    // A list with nothing but blanks and remarks would otherwise pass without checking a single
    // piece.
    EXPECT_GT(lines, 0);
}

TEST(GeneratedSkins, FrameSkinsFindTheirFixedPiecesAndTurnTheScrollBar)
{
    ProgramModule module;
    LoaderSrv loader;
    SkinSrv service(GH_PROGRAM_FOLDER, loader);
    for (const GFormSkin* skin : {service.mainSkin, service.picWinSkin}) {
        ASSERT_NE(skin, nullptr);
        EXPECT_NE(skin->closeButton, nullptr);
        EXPECT_NE(skin->maxChildCloseButton, nullptr);
        EXPECT_NE(skin->resizeGripper, nullptr);
        ASSERT_NE(skin->arrowUp, nullptr);
        // The up arrow is the left arrow turned by a quarter, so the width of one equals the
        // height of the other.
        EXPECT_EQ(skin->arrowUp->normal->getSize().width, skin->arrowLeft->normal->getSize().height);
        ASSERT_NE(skin->scrollBarTop, nullptr);
        EXPECT_EQ(skin->getCloseButtonWidth(), skin->closeButton->pressed->getSize().width);
        // The scroll-bar pieces fit the bar the metrics describe.
        EXPECT_EQ(skin->arrowLeft->normal->getSize().width, skin->scrollButtonWidth);
        EXPECT_EQ(skin->arrowLeft->normal->getSize().height, skin->scrollButtonHeight);
        EXPECT_EQ(skin->scrollBarLeft->getSize().width, skin->scrollEndPartSize);
        EXPECT_EQ(skin->scrollBarGradient->getSize().height, skin->scrollBarSize);
        EXPECT_EQ(skin->gripperLeft->normal->getSize().width, skin->scrollGripperEndSize);
        // The title bar's ramp and the top corners cover its height.
        EXPECT_EQ(skin->gradientTitleBar->active->getSize().height, skin->titleBarHeight);
        // The corner spans the top border as well as the title bar, while the ramp above covers
        // the title bar alone.
        EXPECT_EQ(skin->topLeft->active->getSize().height, skin->borderTop + skin->titleBarHeight);
        EXPECT_EQ(skin->menuBarGradient->getSize().height, skin->menuBarHeight);
    }
}

TEST(GeneratedSkins, TrackBarBitmapsHaveTheirSizesAndNoGreyThatLoadingReplaces)
{
    struct Bitmap {
        const char* name;
        int32_t width, height;
    };
    for (const Bitmap& b : {Bitmap{"BMP_TRACKBAR_RAIL", 14, 5}, Bitmap{"BMP_TRACKBAR_THUMB", 13, 14},
                            Bitmap{"BMP_TRACKBAR_THUMB_GRAD", 13, 14}}) {
        const plat::ResourceEntry* entry =
            plat::findResource(plat::programInstance(), plat::ResourceKind::Bitmap, b.name);
        ASSERT_NE(entry, nullptr) << b.name;
        // A packed 32-bit DIB: the 40-byte header, then blue, green, red, alpha.
        ASSERT_EQ(entry->size, 40u + std::size_t(b.width) * b.height * 4) << b.name;
        int32_t width = 0, height = 0;
        // In the DIB header the width is at offset 4 and the height at offset 8. Copying the bytes
        // avoids relying on the alignment of the resource data.
        std::memcpy(&width, entry->data + 4, 4);
        std::memcpy(&height, entry->data + 8, 4);
        EXPECT_EQ(width, b.width) << b.name;
        EXPECT_EQ(height, b.height) << b.name;
        // Starts behind the header and steps one pixel at a time. The size check above makes the
        // data end exactly on a pixel.
        for (std::size_t i = 40; i + 4 <= entry->size; i += 4) {
            const uint8_t* p = entry->data + i;
            // Only a pixel with equal blue, green and red at one of these three levels counts.
            // Alpha is not looked at, so a fully transparent pixel of such a grey fails too.
            const bool grey = p[0] == p[1] && p[1] == p[2] && (p[0] == 128 || p[0] == 192 || p[0] == 223);
            EXPECT_FALSE(grey) << b.name << " pixel " << (i - 40) / 4 << " is the grey " << int(p[0]);
        }
    }
}
