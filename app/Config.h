#pragma once
// The user's settings while the program runs: one block, theConfig, that the
// main window fills from the settings file at start and writes back when it
// closes. The preferences dialog edits a copy and writes it back on OK.

#include <cstdint>

#include "GColor.h"
#include "GFileName.h"
#include "GImageFormat.h"
#include "Picture.h"

class Gradient;
class Gradients;

class Config {
public:
    Config();
    virtual ~Config() = default;

    // The colours are Windows colour values 0x00BBGGRR.
    GColor paintColor;
    GColor formColor;
    GColor surroundColor;
    GColor framePanelColor;
    UndoSettings undoSettings;
    bool twainAvailable = false;
    // Set from the start of a scan until its transfer ends.
    bool scannerBusy = false;
    bool gammaEnabled = false;
    double gammaRed = 0;
    double gammaGreen = 0;
    double gammaBlue = 0;
    // Keep the paint layer when a painted effect is replaced.
    bool keepPaintLayer = false;
    GFileName loadDir;
    GFileName saveDir;
    GFileName maskLoadDir;
    GFileName maskSaveDir;
    bool showNewsCenter = false;
    // Apply edit sidecars when loading and write them when saving.
    bool jpx = false;
    bool jpxImportDescription = false;
    // Plug-in folders separated by ';'.
    GFileName pluginDirs;
    bool pluginSubfolders = false;
    uint8_t pluginType = 0;
    bool readExif = false;
    bool autoSize = false;
    int recentFilesNumber = 0;
    int slideshowInterval = 0;
    int slideshowDisplay = 0;
    bool slideshowLoop = false;
    int rotDlgWidth = 0;
    int rotDlgHeight = 0;
    int mergeDlgWidth = 0;
    int mergeDlgHeight = 0;
    GImageFormat defaultSaveFormat = kFormatNone;
    // The gradient store (made by the main window, not owned here) and the
    // current gradient, one of the store's.
    Gradients* gradients = nullptr;
    Gradient* currentGradient = nullptr;
};

extern Config theConfig;
