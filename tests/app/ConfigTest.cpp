/*
 * Pins the values of a default-constructed Config: its colours, the undo switches, and the flags,
 * numbers, folders and gradient pointers that start off, zero, empty or null.
 */
#include <gtest/gtest.h>

#include "Config.h"

namespace {

TEST(Config, StartsWithThePackedColoursAndEverythingElseOff)
{
    const Config c;
    // Windows colour values: the low byte is red (0xEEECEB: red 0xEB, green
    // 0xEC, blue 0xEE).
    EXPECT_EQ(c.formColor.getRGB(), 0xEBECEEu);
    // Grey reads the same in either byte order, so only the form and frame panel colours would
    // reveal red and blue swapped.
    EXPECT_EQ(c.surroundColor.getRGB(), 0x777777u);
    EXPECT_EQ(c.framePanelColor.getRGB(), 0xCDCFD3u);
    EXPECT_EQ(c.paintColor.getRGB(), 0u);

    // Undo and redo start allowed with both limits switched off, so the zero maxima below limit
    // nothing.
    EXPECT_EQ(c.undoSettings.allowUndo, 1);
    EXPECT_EQ(c.undoSettings.allowRedo, 1);
    EXPECT_EQ(c.undoSettings.stepLimitOn, 0);
    EXPECT_EQ(c.undoSettings.sizeLimitOn, 0);
    EXPECT_EQ(c.undoSettings.maxSteps, 0);
    EXPECT_EQ(c.undoSettings.maxMB, 0);

    const bool flags[] = {c.twainAvailable, c.scannerBusy,     c.gammaEnabled,     c.keepPaintLayer,
                          c.showNewsCenter, c.jpx,             c.jpxImportDescription, c.pluginSubfolders,
                          c.readExif,       c.autoSize,        c.slideshowLoop};
    for (bool f : flags)
        EXPECT_FALSE(f);
    const int numbers[] = {c.recentFilesNumber, c.slideshowInterval, c.slideshowDisplay, c.rotDlgWidth,
                           c.rotDlgHeight,      c.mergeDlgWidth,     c.mergeDlgHeight,   c.pluginType,
                           c.defaultSaveFormat};
    for (int n : numbers)
        EXPECT_EQ(n, 0);
    // Exact comparison works because zeros add up without rounding.
    EXPECT_EQ(c.gammaRed + c.gammaGreen + c.gammaBlue, 0.0);
    EXPECT_TRUE(c.loadDir.isEmpty() && c.saveDir.isEmpty() && c.maskLoadDir.isEmpty() && c.maskSaveDir.isEmpty() &&
                c.pluginDirs.isEmpty());
    EXPECT_EQ(c.gradients, nullptr);
    EXPECT_EQ(c.currentGradient, nullptr);
}

}  // namespace
