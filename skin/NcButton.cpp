#include "NcButton.h"

#include "GCanvas.h"
#include "GSkin.h"

NcButton::~NcButton()
{
    delete onClick;
}

void NcButton::setOnClick(CbNcButton* callback)
{
    if (callback == onClick)
        return;
    delete onClick;
    onClick = callback;
}

void NcGcButton::setPhases(GButtonPhases* phases)
{
    if (!phases)
        return;
    const GSize s = phases->normal ? phases->normal->getSize() : GSize(0, 0);
    width = s.width;
    height = s.height;
    m_phases = phases;
}

void NcGcButton::draw(GCanvas& canvas, bool, const GPoint& offset)
{
    if (!visible || !m_phases)
        return;
    const GBitmap* picture = state == Pressed ? m_phases->pressed : state == Hot ? m_phases->hot : m_phases->normal;
    if (picture)
        canvas.drawBitmap(GPoint(x + offset.x, y + offset.y), *picture);
}
