#pragma once
// The brush tool window. So far an empty form that keeps the brush it is
// told to show; its pages come with the dialog itself.

#include "VclForm.h"

namespace GH {
class Brush;
}

class TBrushDialog : public TForm {
    VCL_CLASS(TBrushDialog, TForm)

public:
    explicit TBrushDialog(TComponent* owner);
    ~TBrushDialog() override;

    // The brush to show (not owned; normally the current tool's), or none.
    void setBrush(GH::Brush* brush) { m_brush = brush; }
    GH::Brush* getBrush() const { return m_brush; }

private:
    GH::Brush* m_brush = nullptr;
};
