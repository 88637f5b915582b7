#include "OverlayObject.h"

void OverlayObject::drawAndRemember(const RenderBlock& block)
{
    draw(block);
    m_lastBounds = bounds();
}
