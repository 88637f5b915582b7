#pragma once
// The layout-printing window: one picture (the single-picture flag) or a
// list of files, and OK. The page layout and the printing come later; the
// window shows what it would print.

#include "FileListView.h"
#include "StandInDialog.h"

namespace GH {
class Picture;
}

class TLayoutPrint : public StandInDialog {
    VCL_CLASS(TLayoutPrint, StandInDialog)

public:
    // The picture (not owned) is printed alone when singlePicture is set.
    TLayoutPrint(TComponent* owner, bool singlePicture, GH::Picture* picture);

    TFileListView* fileList() { return &m_files; }
    bool singlePicture() const { return m_single; }
    GH::Picture* picture() const { return m_picture; }

private:
    void FormShow(TObject* sender);

    TFileListView m_files;
    bool m_single;
    GH::Picture* m_picture;
};
