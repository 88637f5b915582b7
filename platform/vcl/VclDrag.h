#pragma once
// Dragging controls inside the program: the drag object and the loop that
// follows the pointer (the one modal loop, kind Drag).
//
// BeginDrag makes the source's drag object (OnStartDrag may give its own),
// holds the mouse, and runs the loop: every move finds the control under the
// pointer through the window tree and the windowless children's hit test and
// asks it DragOver (dsDragEnter, dsDragMove, dsDragLeave); the release drops
// on a target that accepted (DragDrop with the source), Escape cancels. The
// source's DoEndDrag (OnEndDrag) comes last, with the target or null.

#include "VclControl.h"

class TDragObject : public TObject {
    VCL_CLASS(TDragObject, TObject)

public:
    // The dragged control, or what OnStartDrag's own object stands for.
    TObject* GetSource() const { return m_source; }
    void SetSource(TObject* source) { m_source = source; }
    TControl* GetDragTarget() const { return m_target; }
    TPoint GetDragPos() const { return m_pos; }
    bool GetAccepted() const { return m_accepted; }
    // The cursor shown over a target that accepts, and over one that does not.
    virtual TCursor GetDragCursor(bool accepted) const { return accepted ? crDrag : crNoDrop; }

private:
    friend class TControl;
    friend struct DragLoop;
    TObject* m_source = nullptr;
    TControl* m_target = nullptr;
    TPoint m_pos;
    bool m_accepted = false;
};

// The drag running now, or null.
TDragObject* DragObject();
