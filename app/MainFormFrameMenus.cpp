// The picture windows' popup-menu commands and status text: each command is
// the main window's own menu handler.

#include "GcSimple.h"
#include "MainForm.h"

// Sends a popup command to the menu handler with the same effect, with the main window as sender.
// The frame argument has no name and goes unused, so no handler learns which frame asked. A
// command without a case does nothing, as there is no default branch.
void TMainForm::frameCommand(TPicFrame*, FrameCommand command)
{
    switch (command) {
    case FrameCommand::Cut: CutItemClick(this); break;
    case FrameCommand::Copy: EditCopy1Execute(this); break;
    case FrameCommand::PasteAsObject: EditPaste1Execute(this); break;
    case FrameCommand::PasteAsPicture: PastePicItemClick(this); break;
    case FrameCommand::PasteAsObjectInPicture: PastePicObjItemClick(this); break;
    case FrameCommand::DeleteObject: DelObjItemClick(this); break;
    case FrameCommand::MergeObject: MergeObjItemClick(this); break;
    case FrameCommand::MergeAllObjects: MergeAllObjItemClick(this); break;
    case FrameCommand::ViewAll: ViewAllItemClick(this); break;
    case FrameCommand::Zoom100: Zoom100ButtonClick(this); break;
    case FrameCommand::ZoomIn: ZoomInItemClick(this); break;
    case FrameCommand::ZoomOut: ZoomOutItemClick(this); break;
    }
}

void TMainForm::showStatusText(const GString& text)
{
    // Text that arrives while there is no status bar is dropped, not kept for later.
    if (statusBar)
        statusBar->setText(text);
}
