#pragma once
// The screen-capture controller the main window holds and the settings record
// it exchanges with the capture dialog. So far the controller keeps the
// settings it is given; arming the hot key or the countdown, grabbing and
// the [Capture] settings come with the capture itself.

#include <cstdint>

#include "GContainers.h"
#include "GFileName.h"
#include "GImageFormat.h"

enum CaptureArea : int32_t { captureDesktop = 0, captureWindow = 1, captureClient = 2 };

struct CaptureParams {
    int32_t area = captureDesktop;
    // The hot key triggers the capture; else the countdown does.
    bool hotkeyMode = true;
    // Saved as a file; else opened as a picture.
    bool saveAsFile = false;
    bool withCursor = true;
    // Position in the hot-key table: 3 is F9.
    int32_t hotkeyIndex = 3;
    // With the hot key: armed again after each capture.
    bool repeat = false;
    int32_t seconds = 10;
    GImageFormat format = kFormatJPG;
    // Destination folders, most recent first, each ending in a separator.
    GVector<GFileName> folders;
};

class CaptureClass {
public:
    CaptureClass();
    ~CaptureClass();
    CaptureClass(const CaptureClass&) = delete;
    CaptureClass& operator=(const CaptureClass&) = delete;

    void getParams(CaptureParams& params) const { params = m_params; }
    void setParams(const CaptureParams& params) { m_params = params; }
    // Ends screenshot mode: nothing is armed yet.
    void stop();
    // The main window's capture hot key: nothing to grab yet, only counted.
    void onHotKey();
    int hotKeyCount() const { return m_hotKeys; }
    // The hot key captures again and again (screenshot mode).
    bool repeats() const { return m_params.hotkeyMode && m_params.repeat; }

private:
    CaptureParams m_params;
    int m_hotKeys = 0;
};
