#pragma once
// The state of one of a skinned window's own scroll bars: whether it may
// show and shows, the content extent along it and the scroll position. The
// window's frame reads it for its insets and its hit test; a new bar is
// neither allowed nor shown.

class SkinForm;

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
    int thumbPos = 0;
    int thumbLength = 0;
    int thumbEnlargement = 0;
};

class SkinScrollBar {
public:
    SkinScrollBar(SkinForm* owner, bool isHorizontal) : form(owner), horizontal(isHorizontal) {}
    SkinScrollBar(const SkinScrollBar&) = delete;
    SkinScrollBar& operator=(const SkinScrollBar&) = delete;

    bool isShown() const { return shown; }
    bool isAllowed() const { return allowed; }
    int getExtent() const { return extent; }
    int getPosition() const { return position; }

    SkinForm* form;
    bool horizontal;
    bool shown = false;
    bool allowed = false;
    int extent = 0;
    int position = 0;
    ScrollBarLayout layout;
};
