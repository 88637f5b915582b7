#include "PreviewBox.h"

namespace {

bool g_singleView = false;

}  // namespace

bool TPreviewBoxEx3::singleView()
{
    return g_singleView;
}

void TPreviewBoxEx3::setSingleView(bool on)
{
    g_singleView = on;
}
