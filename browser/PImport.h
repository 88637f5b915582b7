#pragma once
// The scanner client the main window holds. No scanner library is loaded
// yet: selecting a source and acquiring do nothing, and the main window's
// messages pass through untouched.

#include "VclControl.h"

class PImport {
public:
    // Loads nothing.
    PImport();
    ~PImport();
    PImport(const PImport&) = delete;
    PImport& operator=(const PImport&) = delete;

    void selectSource();
    // Whether a source was enabled: never, so far.
    bool acquire();
    // A message of the main window's procedure while a scan runs.
    void processEvent(const TMessage& message);
    // The private message that hands over a scanned picture.
    void receiveImage(TMessage& message);

    // The main window's message that carries a scanned picture.
    static constexpr UINT kImageMessage = 1690;
};
