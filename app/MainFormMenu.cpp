// The form resource of the main window: the menu bar as one table, the two
// mask dialogs and the event bindings; then what the constructor does to the
// menus: the captions and hints of the string table, the items that
// Install.cfg decides and the tutorial numbers.

#include "MainFormMenu.h"

#include <cstring>
#include <memory>
#include <strings.h>

#include "Core.h"
#include "GIniFile.h"
#include "GResString.h"
#include "GSystem.h"
#include "MainForm.h"
#include "PlatInput.h"

namespace {

// One item of the form's menu, parents before their children, siblings in
// menu order. A caption id of 0 keeps the form's own text; otherwise the text
// is what the string table holds for it (it is the form's text as well).
struct MenuRow {
    // The name is the key for later lookups by item, Published and mainMenuHandlerName, so it has
    // to be unique. A row with a caption id needs one, because setMenuTexts and setHelpMenuTexts
    // find the item through it.
    const char* name;  // empty for the one unnamed item
    // This is looked up among the components already built when the row's turn comes. A row placed
    // above its parent would ask for an item that does not exist yet.
    const char* parent;  // empty for a top-level item
    // Several rows may share one id: 49175 serves both Pic90LeftItem and Obj90LeftItem, so a
    // change to that string shows in both menus. Separators and the unnamed row have 0 and are
    // passed over when the texts are loaded.
    int captionId;
    const char* text;
    // The dots are added only when the string-table text is set; the form's own text is used as it
    // stands. FileOpenItem turns from "Öffnen" into "Öffnen..." that way, while FileSaveAsItem
    // already has the dots in its text and therefore says false.
    bool dots;  // "..." follows the string-table text
    // Modifier flags are combined with the key code by |, and 0 means no shortcut. Letters and
    // digits are written as characters, the letters in upper case, and other keys as hexadecimal
    // codes.
    TShortCut shortCut;
    // This has to be spelled exactly as the name registered in TMainForm::methods(), since the
    // binding goes by text. Rows may share a handler, as the three wallpaper items do with
    // PicWallpaperCenterClick.
    const char* handler;  // empty for none
    // A hidden item is still created and can be found by name, so later code can show it.
    // MoreOptionsMI starts this way and is made visible by buildMoreOptionsMenu.
    bool hidden;
    bool disabled;
    // The tag tells items with a common handler apart: Service1MI to Service7MI all bind
    // ServiceMIClick and carry 1 to 7. The tutorial items are 0 here and get their numbers from
    // numberTutorItems.
    int tag;
};

// The row order is the menu order, because each item is appended to its parent as its row is read.
// The same table later supplies the caption ids for both text passes and the handler names for
// mainMenuHandlerName, so a new item normally needs just a row here and a registered handler.
const MenuRow kMenu[] = {
    {"FileMI", "", 49356, "Datei", false, 0, "FileMIClick", false, false, 0},
    {"FileNewItem", "FileMI", 49790, "Neu", false, scCtrl | 'N', "FileNew1Execute", false, false, 0},
    {"FileOpenItem", "FileMI", 49856, "Öffnen", true, scCtrl | 'O', "FileOpen1Execute", false, false, 0},
    {"SearchImageMI", "FileMI", 49412, "Durchsuchen", true, 0, "SearchImageItemClick", false, false, 0},
    {"MRUFilesMI", "FileMI", 49676, "Letzte Dateien öffnen", false, 0, "", false, false, 0},
    {"N17", "FileMI", 0, "-", false, 0, "", false, true, 0},
    {"N16", "FileMI", 0, "-", false, 0, "", false, true, 0},
    {"FileCloseItem", "FileMI", 49989, "Schließen", false, 0, "FileClose1Execute", false, false, 0},
    {"FileSaveItem", "FileMI", 50032, "Speichern", false, scCtrl | 'S', "FileSaveItemClick", false, false, 0},
    {"FileSaveAsItem", "FileMI", 50034, "Speichern unter...", false, scCtrl | 'U', "FileSaveAsItemClick", false, false, 0},
    {"JPEGWizardItem", "FileMI", 49522, "Für Internet speichern", true, scAlt | 'I', "JPEGWizardItemClick", false, false, 0},
    {"N18", "FileMI", 0, "-", false, 0, "", false, true, 0},
    {"PicMergeItem", "FileMI", 49880, "Panoramabilder erstellen", true, 0, "PicMergeItemClick", false, false, 0},
    {"N32", "FileMI", 0, "-", false, 0, "", false, false, 0},
    {"FileCaptureItem", "FileMI", 50000, "Screenshot", true, 0, "FileCaptureItemClick", false, false, 0},
    {"N19", "FileMI", 0, "-", false, 0, "", false, false, 0},
    {"TWAINItem", "FileMI", 50093, "TWAIN", false, 0, "", false, false, 0},
    {"SelectSourceItem", "TWAINItem", 49919, "Quelle auswählen...", false, scCtrl | scShift | 'Q', "SelectSourceItemClick", false, false, 0},
    {"ScanItem", "TWAINItem", 49440, "Einlesen...", false, scCtrl | 'Q', "ScanItemClick", false, false, 0},
    {"N20", "FileMI", 0, "-", false, 0, "", false, false, 0},
    {"BatchItem", "FileMI", 50046, "Stapelverarbeitung", true, 0, "BatchItemClick", false, false, 0},
    {"N4", "FileMI", 0, "-", false, 0, "", false, false, 0},
    {"PrintItem", "FileMI", 49401, "Drucken", true, scCtrl | 'P', "PrintItemClick", false, false, 0},
    {"LayoutPrintItem", "FileMI", 49745, "Mehrere Bilder drucken", true, 0, "LayoutPrintItemClick", false, false, 0},
    {"N13", "FileMI", 0, "-", false, 0, "", false, false, 0},
    {"PrefsItem", "FileMI", 49217, "Allgemeine Einstellungen", true, 0, "PrefsItemClick", false, false, 0},
    {"N3", "FileMI", 0, "-", false, 0, "", false, false, 0},
    {"ViewerAboutMI", "FileMI", 0, "Über...", false, 0, "HelpAbout1Execute", true, false, 0},
    {"N30", "FileMI", 0, "-", false, 0, "", false, false, 0},
    {"FileExitItem", "FileMI", 49273, "Beenden", false, 0, "FileExit1Execute", false, false, 0},
    {"EditMI", "", 49272, "Bearbeiten", false, 0, "EditMIClick", false, false, 0},
    {"UndoItem", "EditMI", 49969, "Rückgängig", false, scCtrl | 'Z', "UndoItemClick", false, true, 0},
    {"RedoItem", "EditMI", 50187, "Wiederherstellen", false, scCtrl | 'Y', "RedoItemClick", false, true, 0},
    {"N21", "EditMI", 0, "-", false, 0, "", false, false, 0},
    {"CutItem", "EditMI", 49257, "Ausschneiden", false, scCtrl | 'X', "CutItemClick", false, false, 0},
    {"CopyItem", "EditMI", 49654, "Kopieren", false, scCtrl | 'C', "EditCopy1Execute", false, false, 0},
    {"PasteMenu", "EditMI", 49436, "Einfügen", false, 0, "", false, false, 0},
    {"PasteObjItem", "PasteMenu", 49219, "Als Objekt", false, scCtrl | 'V', "EditPaste1Execute", false, false, 0},
    {"PastePicItem", "PasteMenu", 49602, "In neuem Bild", false, scCtrl | scShift | 'V', "PastePicItemClick", false, false, 0},
    {"PastePicObjItem", "PasteMenu", 49221, "Als Objekt in neuem Bild", false, 0, "PastePicObjItemClick", false, false, 0},
    {"DeleteMI", "EditMI", 49700, "Löschen", false, 0, "", true, false, 0},
    {"N12", "EditMI", 0, "-", false, 0, "", true, false, 0},
    {"ClearClipboardMI", "EditMI", 50224, "Zwischenablage leeren", false, 0, "", true, false, 0},
    {"PictureMI", "", 49297, "Bild", false, 0, "PictureMIClick", false, false, 0},
    {"PicRotFlipItem", "PictureMI", 49397, "Drehen/Spiegeln", false, 0, "", false, false, 0},
    {"PicRotateItem", "PicRotFlipItem", 49517, "Frei drehen", true, scCtrl | 'R', "PicRotateItemClick", false, false, 0},
    {"Pic90LeftItem", "PicRotFlipItem", 49175, "90° links drehen", false, scShift | 'W', "Pic90LeftItemClick", false, false, 0},
    {"Pic90RightItem", "PicRotFlipItem", 49177, "90° rechts drehen", false, scShift | 'R', "Pic90RightItemClick", false, false, 0},
    {"Pic180Item", "PicRotFlipItem", 49179, "180° drehen", false, scShift | 'E', "Pic180ItemClick", false, false, 0},
    {"N2", "PicRotFlipItem", 0, "-", false, 0, "", false, false, 0},
    {"PicFlipHorzItem", "PicRotFlipItem", 49585, "Horizontal spiegeln", false, scCtrl | 'M', "PicFlipHorzItemClick", false, false, 0},
    {"PicFlipVertItem", "PicRotFlipItem", 50147, "Vertikal spiegeln", false, scCtrl | 'J', "PicFlipVertItemClick", false, false, 0},
    {"CropToMaskItem", "PictureMI", 49284, "Beschneiden auf Maske", false, scShift | 'C', "CropToMaskItemClick", false, false, 0},
    {"PicResizeItem", "PictureMI", 50015, "Skalieren", true, scShift | 'S', "PicResizeItemClick", false, false, 0},
    {"PageSizeItem", "PictureMI", 50005, "Seitengröße", true, scShift | 'P', "PageSizeItemClick", false, false, 0},
    {"N10", "PictureMI", 0, "-", false, 0, "", false, false, 0},
    {"PicWallpaperItem", "PictureMI", 49218, "Als Desktop-Hintergrundbild", false, 0, "", false, false, 0},
    {"PicWallpaperCenter", "PicWallpaperItem", 50214, "Zentriert", false, 0, "PicWallpaperCenterClick", false, false, 0},
    {"PicWallpaperTile", "PicWallpaperItem", 49783, "Nebeneinander", false, 0, "PicWallpaperCenterClick", false, false, 0},
    {"PicWallpaperStretch", "PicWallpaperItem", 50061, "Strecken", false, 0, "PicWallpaperCenterClick", false, false, 0},
    {"N9", "PictureMI", 0, "-", false, 0, "", false, false, 0},
    {"AutoContrastMI", "PictureMI", 50294, "Auto-Belichtung", false, 0, "AutoContrastMIClick", false, false, 0},
    {"AutoColorMI", "PictureMI", 50295, "Auto-Farbe", false, 0, "OnAutoColorMIClick", false, false, 0},
    {"N15", "PictureMI", 0, "-", false, 0, "", false, false, 0},
    {"HistogramItem", "PictureMI", 49574, "Histogramm", true, scCtrl | 'H', "HistogramItemClick", false, false, 0},
    {"PicInfoItem", "PictureMI", 49321, "Bildinformation", true, 0, "PicInfoItemClick", false, false, 0},
    {"LayerMI", "", 49816, "Objekt", false, 0, "LayerMIClick", false, false, 1800},
    {"ObjCreateItem", "LayerMI", 49468, "Erstellen", false, 0, "", false, false, 0},
    {"MaskToObjItem", "ObjCreateItem", 49247, "Aus Maske", false, scCtrl | 0x26, "MaskToObjItemClick", false, false, 0},
    {"PicToObjItem", "ObjCreateItem", 49246, "Aus Bild", false, 0, "PicToObjItemClick", false, false, 0},
    {"DuplObjItem", "LayerMI", 49409, "Duplizieren", false, scCtrl | 'D', "DuplObjItemClick", false, false, 0},
    {"DelObjItem", "LayerMI", 49700, "Löschen", false, 0x2E, "DelObjItemClick", false, false, 0},
    {"N7", "LayerMI", 0, "-", false, 0, "", false, false, 0},
    {"ObjOrderItem", "LayerMI", 49227, "Anordnen", false, 0, "", false, false, 0},
    {"ObjUpItem", "ObjOrderItem", 49777, "Nach vorn", false, scShift | 0x21, "ObjUpItemClick", false, false, 0},
    {"ObjDownItem", "ObjOrderItem", 49773, "Nach hinten", false, scShift | 0x22, "ObjDownItemClick", false, false, 0},
    {"ObjOneUpItem", "ObjOrderItem", 49451, "Eins nach vorn", false, scCtrl | 0x21, "ObjOneUpItemClick", false, false, 0},
    {"ObjOneDownItem", "ObjOrderItem", 49452, "Eins nach hinten", false, scCtrl | 0x22, "ObjOneDownItemClick", false, false, 0},
    {"MergeObjItem", "LayerMI", 49432, "Einbinden", false, scCtrl | 0x28, "MergeObjItemClick", false, false, 0},
    {"MergeAllObjItem", "LayerMI", 49209, "Alle einbinden", false, scCtrl | scShift | 0x28, "MergeAllObjItemClick", false, false, 0},
    {"N8", "LayerMI", 0, "-", false, 0, "", false, false, 0},
    {"ObjRotItem", "LayerMI", 49392, "Drehen", false, 0, "", false, false, 0},
    {"Obj90LeftItem", "ObjRotItem", 49175, "90° links drehen", false, 0, "Obj90LeftItemClick", false, false, 0},
    {"Obj90RightItem", "ObjRotItem", 49177, "90° rechts drehen", false, 0, "Obj90RightItemClick", false, false, 0},
    {"Obj180RotItem", "ObjRotItem", 49179, "180° drehen", false, 0, "Obj180RotItemClick", false, false, 0},
    {"ObjRotFreeItem", "ObjRotItem", 49517, "Frei drehen", false, 0, "ObjRotFreeItemClick", false, false, 0},
    {"ObjFlipItem", "LayerMI", 50038, "Spiegeln", false, 0, "", false, false, 0},
    {"ObjFlipHorzItem", "ObjFlipItem", 49582, "Horizontal", false, 0, "ObjFlipHorzItemClick", false, false, 0},
    {"ObjFlipVertItem", "ObjFlipItem", 50144, "Vertikal", false, 0, "ObjFlipVertItemClick", false, false, 0},
    {"ObjSkewItem", "LayerMI", 49785, "Neigen", false, 0, "ObjSkewItemClick", false, false, 0},
    {"ObjVignetteItem", "LayerMI", 50157, "Vignette", true, 0, "ObjVignetteItemClick", false, false, 0},
    {"ObjShadowItem", "LayerMI", 49984, "Schatten unterlegen", true, scAlt | 'S', "ObjShadowItemClick", false, false, 0},
    {"N25", "LayerMI", 0, "-", false, 0, "", true, false, 0},
    {"LoadLayerMI", "LayerMI", 49413, "Ebene laden", true, 0, "", true, false, 0},
    {"SaveLayerMI", "LayerMI", 49414, "Ebene speichern", true, 0, "", true, false, 0},
    {"SelectionMI", "", 49260, "Auswahl", false, 0, "SelectionMIClick", false, false, 0},
    {"SelectAllMI", "SelectionMI", 50347, "Alles auswählen", false, 0, "SelectAllMIClick", false, false, 0},
    {"DelMaskItem", "SelectionMI", 49725, "Maske aufheben", false, scShift | 0x2E, "DelMaskMIClick", false, false, 0},
    {"MaskInvertItem", "SelectionMI", 49728, "Maske invertieren", false, scCtrl | 'I', "InvertMaskMIClick", false, false, 0},
    {"N34", "SelectionMI", 0, "-", false, 0, "", false, false, 0},
    {"MaskOfObjItem", "SelectionMI", 49724, "Maske aus Objekt erzeugen", false, 0, "MaskOfObjItemClick", false, false, 0},
    {"MaskMaxItem", "SelectionMI", 49263, "Auswahl vergrößern", false, 0, "MaskMaxItemClick", false, false, 0},
    {"MaskMinItem", "SelectionMI", 49264, "Auswahl verkleinern", false, 0, "MaskMinItemClick", false, false, 0},
    {"MaskVignetteItem", "SelectionMI", 50157, "Vignette", true, 0, "MaskVignetteItemClick", false, false, 0},
    {"MaskLoadItem", "SelectionMI", 49730, "Maske laden", true, 0, "MaskLoadItemClick", false, false, 0},
    {"MaskSaveItem", "SelectionMI", 49737, "Maske speichern...", false, 0, "MaskSaveItemClick", false, false, 0},
    {"EffectsMI", "", 49426, "Effekte", false, 0, "EffectsMIClick", false, false, 0},
    {"ViewMI", "", 49229, "Ansicht", false, 0, "ViewMIClick", false, false, 0},
    {"ZoomInItem", "ViewMI", 49443, "Heranzoomen", false, scCtrl | 0xBB, "ZoomInItemClick", false, false, 0},
    {"ZoomOutItem", "ViewMI", 49266, "Herauszoomen", false, scCtrl | 0x6F, "ZoomOutItemClick", false, false, 0},
    {"AdaptWindowSizeMI", "ViewMI", 50292, "Fenstergröße anpassen", false, 0, "AdaptWindowSizeMIClick", false, false, 0},
    {"N29", "ViewMI", 0, "-", false, 0, "", false, false, 0},
    {"ViewAllItem", "ViewMI", 49529, "Ganzes Bild", false, 0x79, "ViewAllItemClick", false, false, 0},
    {"ViewNoZoomMI", "ViewMI", 49250, "Ausgabegröße", false, 0, "", true, false, 0},
    {"Zoom100MI", "ViewMI", 50277, "Tatsächliche Pixel", false, scCtrl | scAlt | '0', "Zoom100ButtonClick", false, false, 0},
    {"N27", "ViewMI", 0, "-", false, 0, "", false, false, 0},
    {"FullScreenItem", "ViewMI", 50162, "Vollbildansicht", false, 0x78, "FullScreenItemClick", false, false, 0},
    {"N5", "ViewMI", 0, "-", false, 0, "", true, false, 0},
    {"Lineale1", "ViewMI", 0, "Lineale", false, 0, "", true, false, 0},
    {"Raster1", "ViewMI", 0, "Raster", false, 0, "", true, false, 0},
    {"WindowsMI", "", 49497, "Fenster", false, 0, "WindowsMIClick", false, false, 0},
    {"PicWinsMI", "WindowsMI", 50278, "Bilder", false, 0, "", false, false, 0},
    {"", "PicWinsMI", 0, "", false, 0, "", false, false, 0},
    {"ArrangeWindowsMI", "WindowsMI", 49227, "Anordnen", false, 0, "", false, false, 0},
    {"CascadeFramesMI", "ArrangeWindowsMI", 50099, "Überlappend", false, 0, "CascadeFramesMIClick", false, false, 0},
    {"TileFramesHorzMI", "ArrangeWindowsMI", 49783, "Nebeneinander", false, 0, "TileFramesHorzMIClick", false, false, 0},
    {"TileFramesVertMI", "ArrangeWindowsMI", 50119, "Untereinander", false, 0, "TileFramesVertMIClick", false, false, 0},
    {"TileFramesMatrixMI", "ArrangeWindowsMI", 50370, "Kachel", false, 0, "TileFramesMatrixMIClick", false, false, 0},
    {"WindowMinimizeItem", "ArrangeWindowsMI", 0, "&Alle minimieren", false, 0, "", true, false, 0},
    {"N24", "WindowsMI", 0, "-", false, 0, "", false, false, 0},
    {"BrowserItem", "WindowsMI", 49360, "Datei-Browser", false, scCtrl | 'B', "BrowserItemClick", false, false, 0},
    {"N23", "WindowsMI", 0, "-", false, 0, "", false, false, 0},
    {"ToolsToolBarMI", "WindowsMI", 50186, "Werkzeugleiste", false, 0, "ToolsToolBarMIClick", false, false, 0},
    {"ToolParamsMI", "WindowsMI", 50291, "Werkzeugoptionen", false, 0, "ToolParamsMIClick", false, false, 0},
    {"N28", "WindowsMI", 0, "-", false, 0, "", false, false, 0},
    {"StandardToolBarMI", "WindowsMI", 50044, "Standardleiste", false, 0, "StandardToolBarMIClick", false, false, 0},
    {"OneClickToolBarMI", "WindowsMI", 50374, "1 Click", false, 0, "OneClickTooBarMIClick", false, false, 0},
    {"EffectsToolBarMI", "WindowsMI", 49426, "Effekte", false, 0, "EffectsToolBarMIClick", false, false, 0},
    {"ZoomToolBarMI", "WindowsMI", 50220, "Zoomleiste", false, 0, "ZoomToolBarMIClick", false, false, 0},
    {"N11", "WindowsMI", 0, "-", false, 0, "", false, false, 0},
    {"EffectTwMI", "WindowsMI", 49420, "Effekt", false, 0, "EffectTwMIClick", true, false, 0},
    {"ObjectManagerTwMI", "WindowsMI", 49855, "Objektmanager", false, 0, "ObjectManagerTwMIClick", false, false, 0},
    {"BrushTwMI", "WindowsMI", 49891, "Pinsel", false, 0, "BrushTwMIClick", false, false, 0},
    {"N22", "WindowsMI", 0, "-", false, 0, "", false, false, 0},
    {"PicBrowserTwMI", "WindowsMI", 50293, "Filmstreifen-Ansicht", false, 0, "PicBrowserTwMIClick", false, false, 0},
    {"EffectBrowserTwMI", "WindowsMI", 49424, "Effekt-Browser", false, 0, "EffectBrowserTwMIClick", false, false, 0},
    {"N1", "WindowsMI", 0, "-", false, 0, "", false, false, 0},
    {"StatusBarMI", "WindowsMI", 50056, "Statusleiste", false, 0, "StatusBarMIClick", false, false, 0},
    {"TasksMI", "", 49240, "Aufgaben", false, 0, "TasksMIClick", false, false, 0},
    {"OpenTutorMI", "TasksMI", 49241, "Aufgaben-Assistent", false, 0, "OpenTutorMIClick", false, false, 0},
    {"N31", "TasksMI", 0, "-", false, 0, "", false, false, 0},
    {"Tutor01MI", "TasksMI", 50279, "Schnelle Bildoptimierung", false, 0, "", false, false, 0},
    {"Tutor0101MI", "Tutor01MI", 49968, "Rote Augen entfernen", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor0102MI", "Tutor01MI", 49317, "Belichtung optimieren", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor0103MI", "Tutor01MI", 49316, "Bildfarbe optimieren", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor0104MI", "Tutor01MI", 49332, "Bildschärfe korrigieren", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor02MI", "TasksMI", 50280, "Detaillierte Bildbearbeitung", false, 0, "", false, false, 0},
    {"Tutor0201MI", "Tutor02MI", 49880, "Panoramabilder erstellen", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor0202MI", "Tutor02MI", 49887, "Person/Objekt freistellen", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor0203MI", "Tutor02MI", 49283, "Bereiche aufhellen", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor0204MI", "Tutor02MI", 49374, "Kratzer und Flecken entfernen", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor0205MI", "Tutor02MI", 49333, "Bildtitel gestalten", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor0206MI", "Tutor02MI", 49639, "Klonen", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor03MI", "TasksMI", 50281, "Effekte && Filter", false, 0, "", false, false, 0},
    {"Tutor0301MI", "Tutor03MI", 49662, "Künstlerisch verfremden", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor0302MI", "Tutor03MI", 49606, "In Gemälde verwandeln", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor0303MI", "Tutor03MI", 50332, "Rotation-Effekt", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor0304MI", "Tutor03MI", 49914, "Prägen", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor04MI", "TasksMI", 49744, "Bildformat ändern", false, 0, "", false, false, 0},
    {"Tutor0401MI", "Tutor04MI", 49301, "Bild drehen", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor0402MI", "Tutor04MI", 49308, "Bild spiegeln", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor0403MI", "Tutor04MI", 49300, "Bild beschneiden", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor0404MI", "Tutor04MI", 49307, "Bild skalieren", false, 0, "OnAssiMIClick", false, false, 0},
    {"Tutor0405MI", "Tutor04MI", 50007, "Seitengröße ändern", false, 0, "OnAssiMIClick", false, false, 0},
    {"HelpMI", "", 49562, "Hilfe", false, 0, "HelpMIClick", false, false, 0},
    {"Hilfethemen1", "HelpMI", 49563, "Hilfethemen", false, 0x70, "Hilfethemen1Click", false, false, 0},
    {"N26", "HelpMI", 0, "-", false, 0, "", false, false, 0},
    {"ManualDownloadMI", "HelpMI", 50451, "Handbuch PDF Download", true, 0, "ManualDownloadMIClick", false, false, 0},
    {"OnlineWorkshopsMI", "HelpMI", 49863, "Online-Workshops", true, 0, "OnOnlineWorkshopsClick", true, false, 0},
    {"N33", "HelpMI", 0, "-", false, 0, "", false, false, 0},
    {"AutoUpdateMI", "HelpMI", 50341, "Online-Aktualisierung", true, 0, "OnAutoUpdateClick", true, false, 0},
    {"FendaroMI", "HelpMI", 0, "Online-Upgrade...", false, 0, "FendaroMIClick", true, false, 0},
    {"MoreOptionsMI", "HelpMI", 0, "Weitere Möglichkeiten", false, 0, "", true, false, 0},
    {"RecommendationMI", "HelpMI", 0, "Programm weiterempfehlen...", false, 0, "RecommendationMIClick", true, false, 0},
    {"N14", "HelpMI", 0, "-", false, 0, "", false, false, 0},
    {"HelpAboutItem", "HelpMI", 50097, "Über %s", true, 0, "HelpAbout1Execute", false, false, 0},
    // The online services: hidden until the program has services to offer.
    {"ServicesMI", "", 0, "Online-Dienste", false, 0, "", true, false, 0},
    {"Service1MI", "ServicesMI", 0, "Online-Dienst 1", false, 0, "ServiceMIClick", false, false, 1},
    {"Service2MI", "ServicesMI", 0, "Online-Dienst 2", false, 0, "ServiceMIClick", false, false, 2},
    {"Service3MI", "ServicesMI", 0, "Online-Dienst 3", false, 0, "ServiceMIClick", false, false, 3},
    {"Service4MI", "ServicesMI", 0, "Online-Dienst 4", false, 0, "ServiceMIClick", false, false, 4},
    {"Service5MI", "ServicesMI", 0, "Online-Dienst 5", false, 0, "ServiceMIClick", false, false, 5},
    {"Service6MI", "ServicesMI", 0, "Online-Dienst 6", false, 0, "ServiceMIClick", false, false, 6},
    {"Service7MI", "ServicesMI", 0, "Online-Dienst 7", false, 0, "ServiceMIClick", false, false, 7},
    {"N40", "ServicesMI", 0, "-", false, 0, "", false, false, 0},
    {"ServicesOverviewMI", "ServicesMI", 0, "Dienste-Übersicht...", false, 0, "ServicesOverviewMIClick", false, false, 0},
};

// Pairs a menu item with the string id of its hint. The ids are kept apart from MenuRow because
// many items have no hint.
struct HintRow {
    // Has to be the name of a row in kMenu, since the hint is set on the item found under it.
    const char* name;
    // Loaded through LoadRStr when setMenuTexts runs, not while the form is being built.
    int hintId;
};

// The hints the constructor sets; FileExitItem's is filled with the title.
const HintRow kHints[] = {
    {"JPEGWizardItem", 50037}, {"SelectSourceItem", 49920}, {"ScanItem", 49441},
    {"PrintItem", 49403},      {"PrefsItem", 49457},        {"CutItem", 49258},
    {"CopyItem", 49657},       {"PasteObjItem", 49220},     {"PastePicItem", 49603},
    {"PicRotateItem", 49395},  {"Pic90LeftItem", 49176},    {"Pic90RightItem", 49178},
    {"Pic180Item", 49180},     {"PicFlipHorzItem", 49587},  {"PicFlipVertItem", 50149},
    {"CropToMaskItem", 49285}, {"PicResizeItem", 50017},    {"PageSizeItem", 50009},
    {"HistogramItem", 49576},  {"PicInfoItem", 49322},      {"MaskToObjItem", 49823},
    {"PicToObjItem", 49821},   {"DuplObjItem", 49827},      {"DelObjItem", 49837},
    {"ObjUpItem", 49839},      {"ObjDownItem", 49838},      {"ObjOneUpItem", 49832},
    {"ObjOneDownItem", 49831}, {"MergeObjItem", 49829},     {"MergeAllObjItem", 49214},
    {"Obj90LeftItem", 49818},  {"Obj90RightItem", 49819},   {"Obj180RotItem", 49817},
    {"ObjRotFreeItem", 49825}, {"ObjFlipHorzItem", 49833},  {"ObjFlipVertItem", 49845},
    {"ObjSkewItem", 49840},    {"DelMaskItem", 49726},      {"MaskInvertItem", 49729},
    {"MaskMaxItem", 49735},    {"MaskMinItem", 49736},      {"ZoomInItem", 49444},
    {"ZoomOutItem", 49267},    {"Hilfethemen1", 49564},     {"HelpAboutItem", 50098},
};

// The only hints of the form resource itself.
const struct {
    // None of these four names occurs in kHints, so setMenuTexts does not replace the hints given
    // here.
    const char* name;
    // Fixed text that is set while the form is built and does not come from the string table.
    const char* hint;
} kFormHints[] = {
    {"CascadeFramesMI", "Zeigt Fenster überlappend an"},
    {"TileFramesHorzMI", "Zeigt Fenster nebeneinander an"},
    {"TileFramesVertMI", "Zeigt Fenster untereinander an"},
    {"TileFramesMatrixMI", "Ordnet Symbole an"},
};

// The position in this list decides the tag an item gets, counted from 1: Tutor0101MI gets 1,
// Tutor0201MI 5, Tutor0301MI 11, Tutor0401MI 15 and Tutor0405MI 19. An entry inserted in the
// middle shifts the numbers of those after it, and the tag is what sets these items apart in their
// common handler OnAssiMIClick.
const char* const kTutorItems[] = {
    "Tutor0101MI", "Tutor0102MI", "Tutor0103MI", "Tutor0104MI", "Tutor0201MI", "Tutor0202MI", "Tutor0203MI",
    "Tutor0204MI", "Tutor0205MI", "Tutor0206MI", "Tutor0301MI", "Tutor0302MI", "Tutor0303MI", "Tutor0304MI",
    "Tutor0401MI", "Tutor0402MI", "Tutor0403MI", "Tutor0404MI", "Tutor0405MI",
};

// Splits the table between setMenuTexts, which skips these rows, and setHelpMenuTexts, which takes
// only these. With both using the same test, a row with a caption id is handled by exactly one of
// them.
bool inHelpMenu(const MenuRow& row)
{
    // Only HelpMI itself and its direct children match. A row placed in a submenu of the Help menu
    // would count as outside it and get its caption from setMenuTexts.
    return std::strcmp(row.parent, "HelpMI") == 0 || std::strcmp(row.name, "HelpMI") == 0;
}

// Builds the components in the order in which they depend on each other: the menu, its items from
// kMenu, the form hints, the dialogs and at last the form's events. Each component is created with
// the form as owner, in the VCL manner, so none is deleted here. Captions are the table's own
// texts at this stage; the string table comes in later.
void buildMainForm(TCustomForm* form)
{
    form->SetCaption("Glimmerhaus");
    form->SetClientWidth(1016);
    form->SetClientHeight(734);
    auto* menu = new TMainMenu(form);
    menu->SetName("MainMenu1");
    // A single pass is enough because parents stand before their children in the table.
    for (const MenuRow& row : kMenu) {
        auto* item = new TMenuItem(form);
        // The unnamed row under PicWinsMI gets no name. It is present in the menu but cannot be
        // found by a lookup.
        if (*row.name)
            item->SetName(row.name);
        // The dots flag is not looked at here, so "Drucken" stands without dots until setMenuTexts
        // has run. Rows with caption id 0 keep this text unless other code changes it, as with
        // MoreOptionsMI.
        item->SetCaption(row.text);
        item->SetShortCut(row.shortCut);
        item->SetVisible(!row.hidden);
        // Undo and Redo start disabled by this, as do some of the separators in the File menu.
        item->SetEnabled(!row.disabled);
        item->SetTag(row.tag);
        // Items without a handler, such as submenu parents and separators, keep the OnClick they
        // were created with.
        if (*row.handler)
            form->BindMethod(row.handler, item->OnClick);
        // A top-level row goes into the root items of the menu bar. The others look up their
        // parent by name, which works only because that item was named in an earlier turn of this
        // loop.
        TMenuItem* parent = *row.parent ? Published<TMenuItem>(form, row.parent) : menu->GetItems();
        // Add appends, which is what makes the sequence of rows the sequence on screen.
        parent->Add(item);
    }
    // Has to follow the loop above, as the items are looked up by name and must exist by now.
    for (const auto& h : kFormHints)
        Published<TMenuItem>(form, h.name)->SetHint(h.hint);

    auto* load = new TOpenDialog(form);
    // The name ties the dialog to the MaskLoadDlg that setMenuTexts uses. The filter and the title
    // are not set here but there.
    load->SetName("MaskLoadDlg");
    // The index counts from 1, so 2 preselects the second entry of the filter. The filter text
    // itself arrives later, from setMenuTexts, and needs at least two entries for this to select
    // one.
    load->SetFilterIndex(2);
    // ofFileMustExist makes the dialog refuse a typed name that has no file. The save dialog below
    // gets no such option, since a new mask file does not exist beforehand.
    load->SetOptions(TOpenOptions() << ofHideReadOnly << ofFileMustExist << ofEnableSizing);
    auto* save = new TSaveDialog(form);
    save->SetName("MaskSaveDlg");

    // These three names are found in the table of TMainForm::methods(), where they are added one
    // by one. Renaming a method there without changing the text here would break the binding.
    form->BindMethod("FormClose", form->OnClose);
    form->BindMethod("FormDestroy", form->OnDestroy);
    form->BindMethod("FormShortCut", form->OnShortCut);
}

// As a namespace-scope object this registers the builder when the program initialises its statics,
// before any main window is created. The initialiser calls methods() that early, which works
// because the table there is a local static built on its first call. Its address stays valid until
// the program ends.
const TFormBuilderRegistration g_registration("TMAINFORM", buildMainForm, &TMainForm::methods());

// Shortens the lookup for the functions below. They use the result at once without testing it, so
// the name has to be one from kMenu and the form has to be built already.
TMenuItem* item(TComponent* form, const char* name)
{
    return Published<TMenuItem>(form, name);
}

// Fetches a string in which the core fills in the program title; the two flags are handed on
// unchanged. The exit hint asks for maker and version, the About caption for the maker only, and
// the dialog filters for neither.
GString titled(int id, bool withMaker, bool withVersion)
{
    // While there is no core the result is an empty string, and the caller sets that as its text.
    return theCore ? theCore->formatWithProgramTitle(id, withMaker, withVersion) : GString();
}

}  // namespace

// Searches the table itself, not the live menu, so it needs no form. "FileOpenItem" gives
// "FileOpen1Execute"; "MRUFilesMI", which has no handler, and an unknown name both give null. The
// returned pointer refers to a string literal, so the caller neither copies nor frees it.
const char* mainMenuHandlerName(const AnsiString& itemName)
{
    // Without this test an empty name would match the unnamed row. That row has no handler today,
    // so the answer would still be null, but the test keeps it so if the row ever gets one.
    if (itemName.IsEmpty())
        return nullptr;
    // The search stops at the first row with the name, which is a further reason for names to be
    // unique.
    for (const MenuRow& row : kMenu)
        if (itemName == row.name)
            return *row.handler ? row.handler : nullptr;
    return nullptr;
}

// Maps handler names to member functions, so that the form builder can bind events from the plain
// text in kMenu. A handler named in the table but absent here has no function to bind to.
const TMethodTable& TMainForm::methods()
{
    // The lambda fills the table once, on the first call, and later calls return the same object.
    // The table is const afterwards, so handlers can be added only inside the lambda.
    static const TMethodTable table = [] {
        TMethodTable t;
// #name turns the identifier into its text, so the registered name cannot drift from the method's
// own name. For FileNew1Execute it yields t.Add("FileNew1Execute", &TMainForm::FileNew1Execute).
// The semicolon is part of the macro, so the lists need none between their entries.
#define GH_ADD_HANDLER(name) t.Add(#name, &TMainForm::name);
        // Each of these lists applies the given macro to its handlers. A handler added to one of
        // them is registered here without a further edit, whereas one outside the lists needs its
        // own Add line like those below.
        GH_MAIN_FORM_WINDOW_HANDLERS(GH_ADD_HANDLER)
        GH_MAIN_FORM_EDIT_HANDLERS(GH_ADD_HANDLER)
        GH_MAIN_FORM_VIEW_HANDLERS(GH_ADD_HANDLER)
        GH_MAIN_FORM_COMMAND_HANDLERS(GH_ADD_HANDLER)
        GH_MAIN_FORM_FILE_HANDLERS(GH_ADD_HANDLER)
        GH_MAIN_FORM_PROMOTION_HANDLERS(GH_ADD_HANDLER)
#undef GH_ADD_HANDLER
        t.Add("FileExit1Execute", &TMainForm::FileExit1Execute);
        // This and the next two are form events rather than menu commands; buildMainForm binds
        // them under the same names.
        t.Add("FormClose", &TMainForm::FormClose);
        t.Add("FormDestroy", &TMainForm::FormDestroy);
        t.Add("FormShortCut", &TMainForm::FormShortCut);
        return t;
    }();
    // Returned by reference to the static, so the registration can keep the address.
    return table;
}

// Replaces the form's own texts with those of the string table, in the order captions, hints, mask
// dialogs, and then adds the menu that Install.cfg may define. The Help menu is left to
// setHelpMenuTexts. The form must have been built before, since items are found by name;
// installCfg may be null, in which case only the last step is left out.
void TMainForm::setMenuTexts(GIniFile* installCfg)
{
    for (const MenuRow& row : kMenu) {
        // Rows with id 0 have to be skipped: separators would lose their "-", and the unnamed row
        // could not be looked up at all.
        if (!row.captionId || inHelpMenu(row))
            continue;
        GString caption = LoadRStr(row.captionId);
        // The dots are not part of these strings, so one string can serve an item with dots and
        // another without. 49517 appears as "Frei drehen..." for PicRotateItem and as "Frei
        // drehen" for ObjRotFreeItem.
        if (row.dots)
            caption += "...";
        item(this, row.name)->SetCaption(caption.c_str());
    }
    for (const HintRow& row : kHints) {
        // strcmp returns 0 on a match, so the condition holds for names that are neither of the
        // two. Both belong to the Help menu and get their hints in setHelpMenuTexts.
        if (std::strcmp(row.name, "Hilfethemen1") && std::strcmp(row.name, "HelpAboutItem"))
            item(this, row.name)->SetHint(LoadRStr(row.hintId).c_str());
    }
    // FileExitItem is not in kHints because LoadRStr alone would leave the title out of the text.
    item(this, "FileExitItem")->SetHint(titled(49274, true, true).c_str());

    // Completes the dialog that buildMainForm created with filter index 2. The filter string goes
    // through titled because the program title is filled into it.
    MaskLoadDlg->SetFilter(titled(49207, false, false).c_str());
    MaskLoadDlg->SetTitle(LoadRStr(49734).c_str());
    MaskSaveDlg->SetFilter(titled(49514, false, false).c_str());
    // 49737 is also the caption id of MaskSaveItem, so menu item and dialog title change together.
    // The load dialog has a title string of its own, 49734, apart from its menu caption 49730.
    MaskSaveDlg->SetTitle(LoadRStr(49737).c_str());

    buildMoreOptionsMenu(installCfg);
}

// Covers the rows that setMenuTexts leaves out, HelpMI included. It can be called apart from that
// method, and repeating it only sets the same properties again.
void TMainForm::setHelpMenuTexts()
{
    for (const MenuRow& row : kMenu) {
        // MoreOptionsMI has caption id 0 and is skipped here, so a menu name taken from
        // Install.cfg survives whichever of the two methods runs last.
        if (!row.captionId || !inHelpMenu(row))
            continue;
        // The About text contains a %s for the program title. LoadRStr would show that placeholder
        // as it is, hence the detour through titled for this one row.
        GString caption =
            std::strcmp(row.name, "HelpAboutItem") == 0 ? titled(50097, true, false) : LoadRStr(row.captionId);
        // For HelpAboutItem the dots come after the filled-in title, because they are added to the
        // finished text.
        if (row.dots)
            caption += "...";
        item(this, row.name)->SetCaption(caption.c_str());
    }
    // The two hint ids are written out here, and the kHints loop passes over both names. A change
    // to either hint id has to be made in these lines to take effect.
    item(this, "Hilfethemen1")->SetHint(LoadRStr(49564).c_str());
    item(this, "HelpAboutItem")->SetHint(LoadRStr(50098).c_str());
}

// Turns the MoreOptionsMenu section into a submenu of Help. MenuName gives its caption, and
// Link1Name, Link2Name and so on give its items. Without a file or a menu name the item stays
// hidden as kMenu has it. Items are added without removing earlier ones, so a second call would
// list the links twice.
void TMainForm::buildMoreOptionsMenu(GIniFile* installCfg)
{
    if (!installCfg)
        return;
    const GString menuName = installCfg->readString("MoreOptionsMenu", "MenuName", "");
    if (menuName.isEmpty())
        return;
    TMenuItem* more = item(this, "MoreOptionsMI");
    // Shown as soon as the menu has a name, even if no link follows.
    more->SetVisible(true);
    more->SetCaption(menuName.c_str());
    // There is no upper limit; the first missing or empty name ends the list. With Link1Name,
    // Link2Name and Link4Name present, two items appear and the fourth is not reached, so the
    // numbering in the file must have no gaps.
    for (int n = 1;; ++n) {
        const GString key = GString().format("Link%dName", n);
        const GString caption = installCfg->readString("MoreOptionsMenu", key, "");
        if (caption.isEmpty())
            break;
        // Owned by the submenu item rather than by the form, and left without a name, so these
        // links cannot be looked up as the fixed items are.
        auto* link = new TMenuItem(more);
        link->SetCaption(caption.c_str());
        // The number is all the item remembers of its entry. moreOptionsItemClick builds the key
        // for the address from it.
        link->SetTag(n);
        // Bound directly to the method, not by name, because the item has no row in kMenu.
        link->OnClick = TNotifyEvent(this, &TMainForm::moreOptionsItemClick);
        // Positions count from 0 and link numbers from 1, so Link1Name goes to position 0 and
        // Link2Name to position 1, which keeps the order of the file.
        more->Insert(n - 1, link);
    }
}

bool isWebAddress(const GString& address)
{
    const std::string text = address.c_str();
    for (const char* scheme : {"http://", "https://"}) {
        const std::size_t n = std::strlen(scheme);
        if (text.size() > n && strncasecmp(text.c_str(), scheme, n) == 0)
            return true;
    }
    return false;
}

// Opens the address belonging to the clicked link. Install.cfg is read anew on each click, since
// the item keeps only its number, so a changed address takes effect without rebuilding the menu.
// Any missing part, be it sender, core, file or address, ends the click without a message.
void TMainForm::moreOptionsItemClick(TObject* sender)
{
    // The cast gives null for a null sender as well as for one that is not a menu item, so the
    // single test below covers both.
    auto* link = dynamic_cast<TMenuItem*>(sender);
    if (!link || !theCore)
        return;
    // The unique_ptr takes over the opened file object and deletes it on every way out, including
    // the early return.
    std::unique_ptr<GIniFile> installCfg(theCore->openInstallCfg());
    if (!installCfg)
        return;
    // The key uses the same number as the caption: the item made from Link2Name has tag 2 and
    // reads Link2Link.
    const GString key = GString().format("Link%dLink", link->GetTag());
    // A missing entry yields the empty default, which isWebAddress refuses, so a link without an
    // address does nothing.
    const GString address = installCfg->readString("MoreOptionsMenu", key, "");
    // The shell starts whatever it is given; only web links are the menu's.
    if (isWebAddress(address))
        shellOpen(address);
}

// Gives the tutorial items the tags that kMenu leaves at 0. The items must exist already; calling
// it again assigns the same numbers.
void TMainForm::numberTutorItems()
{
    // Counting starts at 1, so a numbered item can be told from one whose tag is still 0.
    int tag = 1;
    for (const char* name : kTutorItems)
        item(this, name)->SetTag(tag++);
}
