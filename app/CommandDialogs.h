#pragma once
// The dialogs of the picture information, histogram and preferences
// commands in their plain form: a stand-in dialog over the values
// the commands hand them.

#include "Config.h"
#include "StandInDialog.h"

namespace GH {
class Picture;
}

// The picture's file, size and state; OK.
class TPicInfoDialog : public StandInDialog {
    VCL_CLASS(TPicInfoDialog, StandInDialog)

public:
    TPicInfoDialog(TComponent* owner, GH::Picture* picture);
    static GString describe(const GH::Picture* picture);
};

class THistogrammDialog : public StandInDialog {
    VCL_CLASS(THistogrammDialog, StandInDialog)

public:
    explicit THistogrammDialog(TComponent* owner);
};

// The preferences over a copy of the configuration. On OK the fields go
// into the copy, each kept in the range the settings file is read with,
// and the copy becomes theConfig.
class TPrefsDialog : public StandInDialog {
    VCL_CLASS(TPrefsDialog, StandInDialog)

public:
    // slideshowPage: opens on the slideshow page.
    TPrefsDialog(Config& copy, TComponent* owner, bool slideshowPage = false);
    bool opensOnSlideshowPage() const { return m_slideshowPage; }
    void FormClose(TObject* sender, TCloseAction& action);

private:
    Config& m_copy;
    bool m_slideshowPage;
};
