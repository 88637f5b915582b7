#pragma once
// The effect preview box. So far only the view mode all boxes share: single
// view (the after-image alone) or double view (before and after side by
// side), which the main window restores from and writes to its settings.

class TPreviewBoxEx3 {
public:
    // Class-wide, double view at first; setting it changes no open box.
    static bool singleView();
    static void setSingleView(bool on);
};
