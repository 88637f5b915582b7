"""ghtool mainform: the main window's menu item for item (names, nesting,
captions from the string table with their "...", the German shortcut texts
with the keypad zoom keys, hints, hidden and disabled items, the tutorial
tags, the handlers), its tool bars and buttons, the cursors, the TWAIN items
following the library file in the Windows folder, and the close naming the
take-down's deletions in order."""
import configparser
import os
import re

import ghcheck
from ghcheck import check

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# path, caption (string id or the form's own text), "..." behind it, shortcut,
# visible, enabled (None: decided by the TWAIN library), handler, tag.
MENU = [
    ('FileMI', 49356, False, '', True, True, 'FileMIClick', 0),
    ('FileMI/FileNewItem', 49790, False, 'Strg+N', True, True, 'FileNew1Execute', 0),
    ('FileMI/FileOpenItem', 49856, True, 'Strg+O', True, True, 'FileOpen1Execute', 0),
    ('FileMI/SearchImageMI', 49412, True, '', True, True, 'SearchImageItemClick', 0),
    # Hidden: the program folder's settings name no recent file.
    ('FileMI/MRUFilesMI', 49676, False, '', False, True, '-', 0),
    ('FileMI/N17', '-', False, '', True, False, '-', 0),
    ('FileMI/N16', '-', False, '', True, False, '-', 0),
    ('FileMI/FileCloseItem', 49989, False, '', True, True, 'FileClose1Execute', 0),
    ('FileMI/FileSaveItem', 50032, False, 'Strg+S', True, True, 'FileSaveItemClick', 0),
    ('FileMI/FileSaveAsItem', 50034, False, 'Strg+U', True, True, 'FileSaveAsItemClick', 0),
    ('FileMI/JPEGWizardItem', 49522, True, 'Alt+I', True, True, 'JPEGWizardItemClick', 0),
    ('FileMI/N18', '-', False, '', True, False, '-', 0),
    ('FileMI/PicMergeItem', 49880, True, '', True, True, 'PicMergeItemClick', 0),
    ('FileMI/N32', '-', False, '', True, True, '-', 0),
    ('FileMI/FileCaptureItem', 50000, True, '', True, True, 'FileCaptureItemClick', 0),
    ('FileMI/N19', '-', False, '', True, True, '-', 0),
    ('FileMI/TWAINItem', 50093, False, '', True, True, '-', 0),
    ('FileMI/TWAINItem/SelectSourceItem', 49919, False, 'Umschalt+Strg+Q', True, None, 'SelectSourceItemClick', 0),
    ('FileMI/TWAINItem/ScanItem', 49440, False, 'Strg+Q', True, None, 'ScanItemClick', 0),
    ('FileMI/N20', '-', False, '', True, True, '-', 0),
    ('FileMI/BatchItem', 50046, True, '', True, True, 'BatchItemClick', 0),
    ('FileMI/N4', '-', False, '', True, True, '-', 0),
    ('FileMI/PrintItem', 49401, True, 'Strg+P', True, True, 'PrintItemClick', 0),
    ('FileMI/LayoutPrintItem', 49745, True, '', True, True, 'LayoutPrintItemClick', 0),
    ('FileMI/N13', '-', False, '', True, True, '-', 0),
    ('FileMI/PrefsItem', 49217, True, '', True, True, 'PrefsItemClick', 0),
    ('FileMI/N3', '-', False, '', True, True, '-', 0),
    ('FileMI/ViewerAboutMI', 'Über...', False, '', False, True, 'HelpAbout1Execute', 0),
    ('FileMI/N30', '-', False, '', True, True, '-', 0),
    ('FileMI/FileExitItem', 49273, False, '', True, True, 'FileExit1Execute', 0),
    ('EditMI', 49272, False, '', True, True, 'EditMIClick', 0),
    ('EditMI/UndoItem', 49969, False, 'Strg+Z', True, False, 'UndoItemClick', 0),
    ('EditMI/RedoItem', 50187, False, 'Strg+Y', True, False, 'RedoItemClick', 0),
    ('EditMI/N21', '-', False, '', True, True, '-', 0),
    ('EditMI/CutItem', 49257, False, 'Strg+X', True, True, 'CutItemClick', 0),
    ('EditMI/CopyItem', 49654, False, 'Strg+C', True, True, 'EditCopy1Execute', 0),
    ('EditMI/PasteMenu', 49436, False, '', True, True, '-', 0),
    ('EditMI/PasteMenu/PasteObjItem', 49219, False, 'Strg+V', True, True, 'EditPaste1Execute', 0),
    ('EditMI/PasteMenu/PastePicItem', 49602, False, 'Umschalt+Strg+V', True, True, 'PastePicItemClick', 0),
    ('EditMI/PasteMenu/PastePicObjItem', 49221, False, '', True, True, 'PastePicObjItemClick', 0),
    ('EditMI/DeleteMI', 49700, False, '', False, True, '-', 0),
    ('EditMI/N12', '-', False, '', False, True, '-', 0),
    ('EditMI/ClearClipboardMI', 50224, False, '', False, True, '-', 0),
    ('PictureMI', 49297, False, '', True, True, 'PictureMIClick', 0),
    ('PictureMI/PicRotFlipItem', 49397, False, '', True, True, '-', 0),
    ('PictureMI/PicRotFlipItem/PicRotateItem', 49517, True, 'Strg+R', True, True, 'PicRotateItemClick', 0),
    ('PictureMI/PicRotFlipItem/Pic90LeftItem', 49175, False, 'Umschalt+W', True, True, 'Pic90LeftItemClick', 0),
    ('PictureMI/PicRotFlipItem/Pic90RightItem', 49177, False, 'Umschalt+R', True, True, 'Pic90RightItemClick', 0),
    ('PictureMI/PicRotFlipItem/Pic180Item', 49179, False, 'Umschalt+E', True, True, 'Pic180ItemClick', 0),
    ('PictureMI/PicRotFlipItem/N2', '-', False, '', True, True, '-', 0),
    ('PictureMI/PicRotFlipItem/PicFlipHorzItem', 49585, False, 'Strg+M', True, True, 'PicFlipHorzItemClick', 0),
    ('PictureMI/PicRotFlipItem/PicFlipVertItem', 50147, False, 'Strg+J', True, True, 'PicFlipVertItemClick', 0),
    ('PictureMI/CropToMaskItem', 49284, False, 'Umschalt+C', True, True, 'CropToMaskItemClick', 0),
    ('PictureMI/PicResizeItem', 50015, True, 'Umschalt+S', True, True, 'PicResizeItemClick', 0),
    ('PictureMI/PageSizeItem', 50005, True, 'Umschalt+P', True, True, 'PageSizeItemClick', 0),
    ('PictureMI/N10', '-', False, '', True, True, '-', 0),
    ('PictureMI/PicWallpaperItem', 49218, False, '', True, True, '-', 0),
    ('PictureMI/PicWallpaperItem/PicWallpaperCenter', 50214, False, '', True, True, 'PicWallpaperCenterClick', 0),
    ('PictureMI/PicWallpaperItem/PicWallpaperTile', 49783, False, '', True, True, 'PicWallpaperCenterClick', 0),
    ('PictureMI/PicWallpaperItem/PicWallpaperStretch', 50061, False, '', True, True, 'PicWallpaperCenterClick', 0),
    ('PictureMI/N9', '-', False, '', True, True, '-', 0),
    ('PictureMI/AutoContrastMI', 50294, False, '', True, True, 'AutoContrastMIClick', 0),
    ('PictureMI/AutoColorMI', 50295, False, '', True, True, 'OnAutoColorMIClick', 0),
    ('PictureMI/N15', '-', False, '', True, True, '-', 0),
    ('PictureMI/HistogramItem', 49574, True, 'Strg+H', True, True, 'HistogramItemClick', 0),
    ('PictureMI/PicInfoItem', 49321, True, '', True, True, 'PicInfoItemClick', 0),
    ('LayerMI', 49816, False, '', True, True, 'LayerMIClick', 1800),
    ('LayerMI/ObjCreateItem', 49468, False, '', True, True, '-', 0),
    ('LayerMI/ObjCreateItem/MaskToObjItem', 49247, False, 'Strg+Oben', True, True, 'MaskToObjItemClick', 0),
    ('LayerMI/ObjCreateItem/PicToObjItem', 49246, False, '', True, True, 'PicToObjItemClick', 0),
    ('LayerMI/DuplObjItem', 49409, False, 'Strg+D', True, True, 'DuplObjItemClick', 0),
    ('LayerMI/DelObjItem', 49700, False, 'Entf', True, True, 'DelObjItemClick', 0),
    ('LayerMI/N7', '-', False, '', True, True, '-', 0),
    ('LayerMI/ObjOrderItem', 49227, False, '', True, True, '-', 0),
    ('LayerMI/ObjOrderItem/ObjUpItem', 49777, False, 'Umschalt+Bild auf', True, True, 'ObjUpItemClick', 0),
    ('LayerMI/ObjOrderItem/ObjDownItem', 49773, False, 'Umschalt+Bild ab', True, True, 'ObjDownItemClick', 0),
    ('LayerMI/ObjOrderItem/ObjOneUpItem', 49451, False, 'Strg+Bild auf', True, True, 'ObjOneUpItemClick', 0),
    ('LayerMI/ObjOrderItem/ObjOneDownItem', 49452, False, 'Strg+Bild ab', True, True, 'ObjOneDownItemClick', 0),
    ('LayerMI/MergeObjItem', 49432, False, 'Strg+Unten', True, True, 'MergeObjItemClick', 0),
    ('LayerMI/MergeAllObjItem', 49209, False, 'Umschalt+Strg+Unten', True, True, 'MergeAllObjItemClick', 0),
    ('LayerMI/N8', '-', False, '', True, True, '-', 0),
    ('LayerMI/ObjRotItem', 49392, False, '', True, True, '-', 0),
    ('LayerMI/ObjRotItem/Obj90LeftItem', 49175, False, '', True, True, 'Obj90LeftItemClick', 0),
    ('LayerMI/ObjRotItem/Obj90RightItem', 49177, False, '', True, True, 'Obj90RightItemClick', 0),
    ('LayerMI/ObjRotItem/Obj180RotItem', 49179, False, '', True, True, 'Obj180RotItemClick', 0),
    ('LayerMI/ObjRotItem/ObjRotFreeItem', 49517, False, '', True, True, 'ObjRotFreeItemClick', 0),
    ('LayerMI/ObjFlipItem', 50038, False, '', True, True, '-', 0),
    ('LayerMI/ObjFlipItem/ObjFlipHorzItem', 49582, False, '', True, True, 'ObjFlipHorzItemClick', 0),
    ('LayerMI/ObjFlipItem/ObjFlipVertItem', 50144, False, '', True, True, 'ObjFlipVertItemClick', 0),
    ('LayerMI/ObjSkewItem', 49785, False, '', True, True, 'ObjSkewItemClick', 0),
    ('LayerMI/ObjVignetteItem', 50157, True, '', True, True, 'ObjVignetteItemClick', 0),
    ('LayerMI/ObjShadowItem', 49984, True, 'Alt+S', True, True, 'ObjShadowItemClick', 0),
    ('LayerMI/N25', '-', False, '', False, True, '-', 0),
    ('LayerMI/LoadLayerMI', 49413, True, '', False, True, '-', 0),
    ('LayerMI/SaveLayerMI', 49414, True, '', False, True, '-', 0),
    ('SelectionMI', 49260, False, '', True, True, 'SelectionMIClick', 0),
    ('SelectionMI/SelectAllMI', 50347, False, '', True, True, 'SelectAllMIClick', 0),
    ('SelectionMI/DelMaskItem', 49725, False, 'Umschalt+Entf', True, True, 'DelMaskMIClick', 0),
    ('SelectionMI/MaskInvertItem', 49728, False, 'Strg+I', True, True, 'InvertMaskMIClick', 0),
    ('SelectionMI/N34', '-', False, '', True, True, '-', 0),
    ('SelectionMI/MaskOfObjItem', 49724, False, '', True, True, 'MaskOfObjItemClick', 0),
    ('SelectionMI/MaskMaxItem', 49263, False, '', True, True, 'MaskMaxItemClick', 0),
    ('SelectionMI/MaskMinItem', 49264, False, '', True, True, 'MaskMinItemClick', 0),
    ('SelectionMI/MaskVignetteItem', 50157, True, '', True, True, 'MaskVignetteItemClick', 0),
    ('SelectionMI/MaskLoadItem', 49730, True, '', True, True, 'MaskLoadItemClick', 0),
    ('SelectionMI/MaskSaveItem', 49737, False, '', True, True, 'MaskSaveItemClick', 0),
    ('EffectsMI', 49426, False, '', True, True, 'EffectsMIClick', 0),
    ('ViewMI', 49229, False, '', True, True, 'ViewMIClick', 0),
    ('ViewMI/ZoomInItem', 49443, False, 'Num +', True, True, 'ZoomInItemClick', 0),
    ('ViewMI/ZoomOutItem', 49266, False, 'Num -', True, True, 'ZoomOutItemClick', 0),
    ('ViewMI/AdaptWindowSizeMI', 50292, False, '', True, True, 'AdaptWindowSizeMIClick', 0),
    ('ViewMI/N29', '-', False, '', True, True, '-', 0),
    ('ViewMI/ViewAllItem', 49529, False, 'F10', True, True, 'ViewAllItemClick', 0),
    ('ViewMI/ViewNoZoomMI', 49250, False, '', False, True, '-', 0),
    ('ViewMI/Zoom100MI', 50277, False, 'Strg+Alt+0', True, True, 'Zoom100ButtonClick', 0),
    ('ViewMI/N27', '-', False, '', True, True, '-', 0),
    ('ViewMI/FullScreenItem', 50162, False, 'F9', True, True, 'FullScreenItemClick', 0),
    ('ViewMI/N5', '-', False, '', False, True, '-', 0),
    ('ViewMI/Lineale1', 'Lineale', False, '', False, True, '-', 0),
    ('ViewMI/Raster1', 'Raster', False, '', False, True, '-', 0),
    ('WindowsMI', 49497, False, '', True, True, 'WindowsMIClick', 0),
    ('WindowsMI/PicWinsMI', 50278, False, '', True, True, '-', 0),
    ('WindowsMI/PicWinsMI/#0', '', False, '', True, True, '-', 0),
    ('WindowsMI/ArrangeWindowsMI', 49227, False, '', True, True, '-', 0),
    ('WindowsMI/ArrangeWindowsMI/CascadeFramesMI', 50099, False, '', True, True, 'CascadeFramesMIClick', 0),
    ('WindowsMI/ArrangeWindowsMI/TileFramesHorzMI', 49783, False, '', True, True, 'TileFramesHorzMIClick', 0),
    ('WindowsMI/ArrangeWindowsMI/TileFramesVertMI', 50119, False, '', True, True, 'TileFramesVertMIClick', 0),
    ('WindowsMI/ArrangeWindowsMI/TileFramesMatrixMI', 50370, False, '', True, True, 'TileFramesMatrixMIClick', 0),
    ('WindowsMI/ArrangeWindowsMI/WindowMinimizeItem', '&Alle minimieren', False, '', False, True, '-', 0),
    ('WindowsMI/N24', '-', False, '', True, True, '-', 0),
    ('WindowsMI/BrowserItem', 49360, False, 'Strg+B', True, True, 'BrowserItemClick', 0),
    ('WindowsMI/N23', '-', False, '', True, True, '-', 0),
    ('WindowsMI/ToolsToolBarMI', 50186, False, '', True, True, 'ToolsToolBarMIClick', 0),
    ('WindowsMI/ToolParamsMI', 50291, False, '', True, True, 'ToolParamsMIClick', 0),
    ('WindowsMI/N28', '-', False, '', True, True, '-', 0),
    ('WindowsMI/StandardToolBarMI', 50044, False, '', True, True, 'StandardToolBarMIClick', 0),
    ('WindowsMI/OneClickToolBarMI', 50374, False, '', True, True, 'OneClickTooBarMIClick', 0),
    ('WindowsMI/EffectsToolBarMI', 49426, False, '', True, True, 'EffectsToolBarMIClick', 0),
    ('WindowsMI/ZoomToolBarMI', 50220, False, '', True, True, 'ZoomToolBarMIClick', 0),
    ('WindowsMI/N11', '-', False, '', True, True, '-', 0),
    ('WindowsMI/EffectTwMI', 49420, False, '', False, True, 'EffectTwMIClick', 0),
    ('WindowsMI/ObjectManagerTwMI', 49855, False, '', True, True, 'ObjectManagerTwMIClick', 0),
    ('WindowsMI/BrushTwMI', 49891, False, '', True, True, 'BrushTwMIClick', 0),
    ('WindowsMI/N22', '-', False, '', True, True, '-', 0),
    ('WindowsMI/PicBrowserTwMI', 50293, False, '', True, True, 'PicBrowserTwMIClick', 0),
    ('WindowsMI/EffectBrowserTwMI', 49424, False, '', True, True, 'EffectBrowserTwMIClick', 0),
    ('WindowsMI/N1', '-', False, '', True, True, '-', 0),
    ('WindowsMI/StatusBarMI', 50056, False, '', True, True, 'StatusBarMIClick', 0),
    ('TasksMI', 49240, False, '', True, True, 'TasksMIClick', 0),
    ('TasksMI/OpenTutorMI', 49241, False, '', True, True, 'OpenTutorMIClick', 0),
    ('TasksMI/N31', '-', False, '', True, True, '-', 0),
    ('TasksMI/Tutor01MI', 50279, False, '', True, True, '-', 0),
    ('TasksMI/Tutor01MI/Tutor0101MI', 49968, False, '', True, True, 'OnAssiMIClick', 1),
    ('TasksMI/Tutor01MI/Tutor0102MI', 49317, False, '', True, True, 'OnAssiMIClick', 2),
    ('TasksMI/Tutor01MI/Tutor0103MI', 49316, False, '', True, True, 'OnAssiMIClick', 3),
    ('TasksMI/Tutor01MI/Tutor0104MI', 49332, False, '', True, True, 'OnAssiMIClick', 4),
    ('TasksMI/Tutor02MI', 50280, False, '', True, True, '-', 0),
    ('TasksMI/Tutor02MI/Tutor0201MI', 49880, False, '', True, True, 'OnAssiMIClick', 5),
    ('TasksMI/Tutor02MI/Tutor0202MI', 49887, False, '', True, True, 'OnAssiMIClick', 6),
    ('TasksMI/Tutor02MI/Tutor0203MI', 49283, False, '', True, True, 'OnAssiMIClick', 7),
    ('TasksMI/Tutor02MI/Tutor0204MI', 49374, False, '', True, True, 'OnAssiMIClick', 8),
    ('TasksMI/Tutor02MI/Tutor0205MI', 49333, False, '', True, True, 'OnAssiMIClick', 9),
    ('TasksMI/Tutor02MI/Tutor0206MI', 49639, False, '', True, True, 'OnAssiMIClick', 10),
    ('TasksMI/Tutor03MI', 50281, False, '', True, True, '-', 0),
    ('TasksMI/Tutor03MI/Tutor0301MI', 49662, False, '', True, True, 'OnAssiMIClick', 11),
    ('TasksMI/Tutor03MI/Tutor0302MI', 49606, False, '', True, True, 'OnAssiMIClick', 12),
    ('TasksMI/Tutor03MI/Tutor0303MI', 50332, False, '', True, True, 'OnAssiMIClick', 13),
    ('TasksMI/Tutor03MI/Tutor0304MI', 49914, False, '', True, True, 'OnAssiMIClick', 14),
    ('TasksMI/Tutor04MI', 49744, False, '', True, True, '-', 0),
    ('TasksMI/Tutor04MI/Tutor0401MI', 49301, False, '', True, True, 'OnAssiMIClick', 15),
    ('TasksMI/Tutor04MI/Tutor0402MI', 49308, False, '', True, True, 'OnAssiMIClick', 16),
    ('TasksMI/Tutor04MI/Tutor0403MI', 49300, False, '', True, True, 'OnAssiMIClick', 17),
    ('TasksMI/Tutor04MI/Tutor0404MI', 49307, False, '', True, True, 'OnAssiMIClick', 18),
    ('TasksMI/Tutor04MI/Tutor0405MI', 50007, False, '', True, True, 'OnAssiMIClick', 19),
    ('HelpMI', 49562, False, '', True, True, 'HelpMIClick', 0),
    ('HelpMI/Hilfethemen1', 49563, False, 'F1', True, True, 'Hilfethemen1Click', 0),
    ('HelpMI/N26', '-', False, '', True, True, '-', 0),
    ('HelpMI/ManualDownloadMI', 50451, True, '', True, True, 'ManualDownloadMIClick', 0),
    ('HelpMI/OnlineWorkshopsMI', 49863, True, '', True, True, 'OnOnlineWorkshopsClick', 0),
    ('HelpMI/N33', '-', False, '', True, True, '-', 0),
    ('HelpMI/AutoUpdateMI', 50341, True, '', True, True, 'OnAutoUpdateClick', 0),
    ('HelpMI/FendaroMI', 'Online-Upgrade...', False, '', False, True, 'FendaroMIClick', 0),
    ('HelpMI/MoreOptionsMI', 'Weitere Möglichkeiten', False, '', False, True, '-', 0),
    ('HelpMI/RecommendationMI', 'Programm weiterempfehlen...', False, '', False, True, 'RecommendationMIClick', 0),
    ('HelpMI/N14', '-', False, '', True, True, '-', 0),
    ('HelpMI/HelpAboutItem', 50097, True, '', True, True, 'HelpAbout1Execute', 0),
]

HINTS = {
    "JPEGWizardItem": 50037, "SelectSourceItem": 49920, "ScanItem": 49441, "PrintItem": 49403,
    "PrefsItem": 49457, "CutItem": 49258, "CopyItem": 49657, "PasteObjItem": 49220, "PastePicItem": 49603,
    "PicRotateItem": 49395, "Pic90LeftItem": 49176, "Pic90RightItem": 49178, "Pic180Item": 49180,
    "PicFlipHorzItem": 49587, "PicFlipVertItem": 50149, "CropToMaskItem": 49285, "PicResizeItem": 50017,
    "PageSizeItem": 50009, "HistogramItem": 49576, "PicInfoItem": 49322, "MaskToObjItem": 49823,
    "PicToObjItem": 49821, "DuplObjItem": 49827, "DelObjItem": 49837, "ObjUpItem": 49839,
    "ObjDownItem": 49838, "ObjOneUpItem": 49832, "ObjOneDownItem": 49831, "MergeObjItem": 49829,
    "MergeAllObjItem": 49214, "Obj90LeftItem": 49818, "Obj90RightItem": 49819, "Obj180RotItem": 49817,
    "ObjRotFreeItem": 49825, "ObjFlipHorzItem": 49833, "ObjFlipVertItem": 49845, "ObjSkewItem": 49840,
    "DelMaskItem": 49726, "MaskInvertItem": 49729, "MaskMaxItem": 49735, "MaskMinItem": 49736,
    "ZoomInItem": 49444, "ZoomOutItem": 49267, "Hilfethemen1": 49564, "HelpAboutItem": 50098,
}
FORM_HINTS = {
    "CascadeFramesMI": "Zeigt Fenster überlappend an", "TileFramesHorzMI": "Zeigt Fenster nebeneinander an",
    "TileFramesVertMI": "Zeigt Fenster untereinander an", "TileFramesMatrixMI": "Ordnet Symbole an",
}

BUTTONS = [
    ("newButton", "New", 49794), ("openButton", "Open", 49859), ("fileBrowserButton", "FileBrowser", 49360),
    ("saveButton", "Save", 50035), ("printButton", "Print", 49404), ("undoButton", "Undo", None),
    ("redoButton", "Redo", None), ("picBrowserButton", "PicBrowser", 50293),
    ("layerWinButton", "LayerWin", 49855), ("oneClickButton", "OneClick", 49241),
    ("fxBrCtrButton", "FxBrCtr", 49558), ("fxGammaButton", "FxGamma", 49526), ("fxRGBButton", "FxRGB", 49965),
    ("autoContrastButton", "AutoContrast", 50294), ("autoColorButton", "AutoColor", 50295),
    ("whiteBalanceButton", "WhiteBalance", 50361), ("warpButton", "Warp", 49508),
    ("viredevButton", "Viredev", 49606), ("fxBrowserButton", "FxBrowser", 49424),
    ("zoom100Button", "Zoom100", 50277), ("zoomFitButton", "ZoomFit", 49529),
]
TOOLS = [
    ("moverButton", "Mover", 49852, 1), ("zoomButton", "Zoom", 49702, 3), ("selRectButton", "SelRect", 49940, 4),
    ("selLassoButton", "SelLasso", 49669, 5), ("selPaintButton", "SelPaint", 49733, 6),
    ("magicWandButton", "MagicWand", 50201, 7), ("cropButton", "Crop", 49300, 8),
    ("horizonButton", "Horizon", 50362, 14), ("textButton", "Text", 50072, 9),
    ("redEyesButton", "RedEyes", 49968, 101), ("smoothButton", "Smooth", 50176, 102),
    ("sharpenButton", "Sharpen", 49976, 103), ("cloneButton", "Clone", 49639, 104),
    ("floodFillButton", "FloodFill", 50353, 100), ("gradientButton", "Gradient", 49756, 10),
    ("paintButton", "Paint", 49753, 11), ("penButton", "Pen", 49349, 12), ("pipetteButton", "Pipette", 49901, 13),
]


def strings():
    table = {}
    with open(os.path.join(SOURCE, "resources", "strings.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or "\t" not in line:
                continue
            number, text = line.rstrip("\n").split("\t", 1)
            text = text.replace("\\n", "\n").replace("\\t", "\t").replace("\\\\", "\\")
            table[int(number)] = "" if text == "XXX" else text
    return table


def fields(line):
    head, _, rest = line.partition(" caption=")
    out = {"path": head.split(" ", 1)[1]}
    for key, value in re.findall(r'(\w+)=("(?:[^"\\]|\\.)*"|\S+)', "caption=" + rest):
        out[key] = value[1:-1].replace('\\"', '"').replace("\\\\", "\\") if value.startswith('"') else value
    return out


def program_folder(root, name):
    return ghcheck.program_folder(os.path.join(root, name))


texts = strings()
with ghcheck.scratch(prefix="gh-check-mainform-") as s:
    root = str(s)
    env = dict(os.environ, TMPDIR=root, XDG_DATA_HOME=os.path.join(root, "xdg"))
    folder = program_folder(root, "prog")

    # --- the menu, item for item ---
    lines = ghcheck.output("mainform", "--data", folder, "--dump", "menu", env=env).splitlines()
    # The effects menu's own items are built from the effect list at start
    # (check_effects_menu.py compares them); here the form's menu.
    items = [i for i in (fields(l) for l in lines if l.startswith("menu "))
             if not i["path"].startswith("EffectsMI/")]
    check([i["path"] for i in items] == [r[0] for r in MENU],
          "menu paths differ: %s" % [i["path"] for i in items][:5])
    by_path = {i["path"]: i for i in items}
    for path, caption, dots, shortcut, visible, enabled, handler, tag in MENU:
        item = by_path.get(path)
        if not check(item is not None, f"{path} missing"):
            continue
        name = path.rsplit("/", 1)[-1]
        want = texts[caption] if isinstance(caption, int) else caption
        if name == "HelpAboutItem":
            check(item["caption"].startswith(want.split("%s")[0]) and "%s" not in item["caption"] and
                  item["caption"].endswith("..."), f"{path}: caption {item['caption']!r}")
        else:
            want += "..." if dots else ""
            check(item["caption"] == want, f"{path}: caption {item['caption']!r}, not {want!r}")
        check(item["shortcut"] == shortcut, f"{path}: shortcut {item['shortcut']!r}, not {shortcut!r}")
        check(item["visible"] == str(int(visible)), f"{path}: visible={item['visible']}")
        if enabled is not None:
            check(item["enabled"] == str(int(enabled)), f"{path}: enabled={item['enabled']}")
        else:
            check(item["enabled"] == "0", f"{path}: enabled without the TWAIN library")
        check(item["handler"] == handler, f"{path}: handler {item['handler']}, not {handler}")
        check(item["tag"] == str(tag), f"{path}: tag {item['tag']}, not {tag}")
        if name in HINTS and name != "FileExitItem":
            check(item["hint"] == texts[HINTS[name]], f"{path}: hint {item['hint']!r}")
        elif name in FORM_HINTS:
            check(item["hint"] == FORM_HINTS[name], f"{path}: hint {item['hint']!r}")
        elif name == "FileExitItem":
            check(item["hint"].startswith("Beenden|") and item["hint"].endswith(" beenden") and
                  "%s" not in item["hint"], f"{path}: hint {item['hint']!r}")
        else:
            check(item["hint"] == "", f"{path}: hint {item['hint']!r} where none is set")

    # --- buttons, tool bars, cursors ---
    out = ghcheck.output("mainform", "--data", folder, "--dump", "buttons,toolbars,cursors", env=env)
    buttons = {l.split()[1]: fields(l.replace(" phases=", " caption=x phases=", 1)) for l in out.splitlines()
               if l.startswith("button ")}
    for member, phases, hint in BUTTONS:
        b = buttons.get(member, {})
        check(b.get("phases") == phases and b.get("face") == "phases", f"{member}: phases {b.get('phases')}")
        check(b.get("hint") == (texts[hint] if hint else ""), f"{member}: hint {b.get('hint')!r}")
        check(b.get("enabled") == ("0" if hint is None else "1"), f"{member}: enabled={b.get('enabled')}")
        check(b.get("press") == "0" and b.get("group") == "0", f"{member}: a tool button's behaviour")
    for member, phases, hint, tool in TOOLS:
        b = buttons.get(member, {})
        check(b.get("phases") == phases and b.get("hint") == texts[hint], f"{member}: {b}")
        check(b.get("press") == "1" and b.get("group") == "1", f"{member}: press/group {b}")
    check("toolbar toolsToolBar skin=toolsTbSkin text=\"%s\" children=%s,colorChooser" %
          (texts[50297], ",".join(t[0] for t in TOOLS)) in out, "the tools tool bar")
    check("toolbar zoomToolBar skin=mainTbSkin text=\"%s\" children=zoomTrackBar,zoomComboBox,zoom100Button,"
          "zoomFitButton" % texts[50219] in out, "the zoom tool bar")
    cursors = [l for l in out.splitlines() if l.startswith("cursor ")]
    check(len(cursors) == 21, "21 cursor lines")
    for l in cursors:
        code = int(l.split()[1])
        if code == 2:
            check(l == "cursor 2 none", "code 2 stays unregistered")
        else:
            check(l.endswith("loaded=%d" % (0 if code == 6 else 1)), l)

    # --- the TWAIN library decides its items ---
    windows = os.path.join(root, "xdg", "glimmerhaus", "windows")
    os.makedirs(windows, exist_ok=True)
    open(os.path.join(windows, "Twain_32.dll"), "wb").close()
    out = ghcheck.output("mainform", "--data", folder, "--dump", "menu,config", env=env)
    for name in ("ScanItem", "SelectSourceItem"):
        check(re.search(r"menu FileMI/TWAINItem/%s .* enabled=1 " % name, out) is not None, f"{name} with TWAIN")
    check("config twainAvailable 1" in out, "twainAvailable with the library")

    # --- the close names the take-down's deletions ---
    out = ghcheck.output("mainform", "--data", folder, "--close", "--dump", "members", env=env).splitlines()
    deleted = [l.split()[1] for l in out if l.startswith("delete ")]
    check(deleted[:5] == ["clipboard", "CaptureClass", "Gradients", "twainImport", "effectParamTimer"] and
          deleted[-1] == "toolWinPanel" and deleted.index("rootPanel") < deleted.index("framePanel"),
          f"deletion order {deleted}")
    ini = configparser.ConfigParser(interpolation=None)
    ini.optionxform = str
    if check(os.path.exists(os.path.join(folder, "glimmerhaus.ini")), "the close wrote the settings"):
        ini.read(os.path.join(folder, "glimmerhaus.ini"), encoding="utf-8")
        # A first start is maximised: the close leaves the normal bounds out.
        check(dict(ini["Form"]) == {"InitMax": "1"}, f"Form after a first close: {dict(ini['Form'])}")
        for section, key, value in [("Misc", "StartupTool", "3"), ("Colors", "Color1", "16711680"),
                                    ("Undo", "maxMB", "200"), ("Undo", "UndoSteps", "0"),
                                    ("Slideshow", "Interval", "5"), ("MonitorGamma", "Red", "1.000000"),
                                    ("Export", "DefaultSaveFormat", "5"), ("StatusBar", "Visible", "1"),
                                    ("RecentFiles", "RecentFilesNumber", "10")]:
            check(ini.get(section, key, fallback=None) == value, f"{section}/{key} after a first close")
        check(not ini.has_section("NFC"), "no news-feed states without a feed")

ghcheck.finish()
