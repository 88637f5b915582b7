#pragma once
// One of a skinned window's own scroll bars: whether it may show and shows,
// the content extent along it, the scroll position and where its pieces lie.
// The window lays it out, draws it and scrolls with it; a new bar is neither
// allowed nor shown.

#include "GGeometry.h"

class SkinForm;
class TBitmap;

// Window coordinates along the bar of its pieces, as the last layout left
// them.
struct ScrollBarLayout {
    int start = 0;
    int endPart1End = 0;
    int arrow1Start = 0;
    int arrow1End = 0;
    int trackStart = 0;
    int thumbStart = 0;
    int grip1End = 0;
    int centerStart = 0;
    int centerEnd = 0;
    int grip2Start = 0;
    int thumbEnd = 0;
    int trackEnd = 0;
    int arrow2Start = 0;
    int arrow2End = 0;
    int endPart2Start = 0;
    int end = 0;
    GRect rect;
    int thumbPos = 0;
    int thumbLength = 0;
    int thumbEnlargement = 0;
    TBitmap* bitmap = nullptr;  // owned by the bar; the bar's size
};

class SkinScrollBar {
public:
    SkinScrollBar(SkinForm* owner, bool isHorizontal) : form(owner), horizontal(isHorizontal) {}
    ~SkinScrollBar();
    SkinScrollBar(const SkinScrollBar&) = delete;
    SkinScrollBar& operator=(const SkinScrollBar&) = delete;

    bool isShown() const { return shown; }
    bool isAllowed() const { return allowed; }
    int getExtent() const { return extent; }
    int getPosition() const { return position; }
    const ScrollBarLayout& getLayout() const { return layout; }

    // An allowed bar takes the extent and the position and the window's
    // bars are decided anew; a bar that is not allowed ignores it.
    void setExtent(int value, int pos);
    // True allows a bar that is not allowed (and shows it until the window
    // decides); false takes an allowed, shown bar away. Either way the
    // window's bars are decided anew; the current state changes nothing.
    void setEnabled(bool flag);

    SkinForm* form;
    bool horizontal;
    bool shown = false;
    bool allowed = false;
    int extent = 0;
    int position = 0;
    ScrollBarLayout layout;
};
