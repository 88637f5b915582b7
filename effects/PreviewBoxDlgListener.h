#pragma once
// Who hears how the quick-preview dialog ended: the main window's effect
// panel (a recorder in the tools and tests).

class PreviewBoxDlgListener {
public:
    virtual ~PreviewBoxDlgListener() = default;
    // accepted: OK; false: Cancel, Escape or the close button.
    virtual void quickPreviewClosed(bool accepted) = 0;
};
