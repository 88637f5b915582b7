#include "BrushModel.h"

#include <cstring>
#include <stdexcept>

#include "GByteOrder.h"
#include "GException.h"
#include "PlatMemory.h"

namespace GH {
namespace {

// The record's fields in file order.
int32_t BrushParams::*const kFieldOrder[BrushParams::kFields] = {
    &BrushParams::maskSize,      &BrushParams::pressure,     &BrushParams::reserved2,
    &BrushParams::spray,         &BrushParams::step,         &BrushParams::soft,
    &BrushParams::flat,          &BrushParams::rotate,       &BrushParams::reserved8,
    &BrushParams::hold,          &BrushParams::change,       &BrushParams::userTemplate,
    &BrushParams::size,          &BrushParams::dots,         &BrushParams::reserved14,
    &BrushParams::dotRadius,     &BrushParams::dotHue,       &BrushParams::dotSat,
    &BrushParams::dotBright,     &BrushParams::dotLinear,    &BrushParams::reserved20,
    &BrushParams::fader,         &BrushParams::smear,        &BrushParams::dotHueMax,
    &BrushParams::dotSatMax,     &BrushParams::dotBrightMax, &BrushParams::reserved26,
    &BrushParams::orbitsActive,  &BrushParams::orbitNum,     &BrushParams::orbitRadius,
    &BrushParams::orbitRotSpeed, &BrushParams::orbitsMiddle, &BrushParams::orbitSpeedGrow,
    &BrushParams::orbitGrowAm,   &BrushParams::storedTipSize,
};

}  // namespace

int32_t& BrushParams::field(int index)
{
    if (index < 0 || index >= kFields)
        throw std::out_of_range("vector");
    return this->*kFieldOrder[index];
}

int32_t BrushParams::field(int index) const
{
    return const_cast<BrushParams*>(this)->field(index);
}

BrushParams BrushParams::fromBytes(const uint8_t* bytes)
{
    BrushParams p;
    for (int i = 0; i < kFields; ++i)
        p.*kFieldOrder[i] = int32_t(gbytes::getLE32(bytes + 4 * i));
    return p;
}

void BrushParams::toBytes(uint8_t* bytes) const
{
    for (int i = 0; i < kFields; ++i)
        gbytes::putLE32(bytes + 4 * i, uint32_t(this->*kFieldOrder[i]));
}

Brush::Brush(const BrushParams& params, const uint8_t* storedTip, const GString& name) : m_params(params)
{
    setName(name);
    if (m_params.size == 0)
        m_params.size = m_params.maskSize;
    const int64_t side = m_params.storedTipSize > 0 ? m_params.storedTipSize : 0;
    // The tip counts against a test's allocation budget like pixel memory.
    if (plat::allocationFails())
        throw GExNoMemory();
    m_storedTip.assign(storedTip, storedTip + side * side);
}

Brush::~Brush() { delete m_listener; }

Brush* Brush::clone() const { return new Brush(m_params, m_storedTip.data(), name()); }

GString Brush::name() const { return GString(m_name); }

void Brush::setName(const GString& name)
{
    std::memset(m_name, 0, sizeof m_name);
    const char* text = name.c_str();
    for (int i = 0; i < kNameBytes - 1 && i < name.length() && text[i] != '.' && text[i] != '\0'; ++i)
        m_name[i] = text[i];
}

void Brush::setListener(CbBrushChanged* listener)
{
    if (listener == m_listener)
        return;
    delete m_listener;
    m_listener = listener;
}

void Brush::notifyChanged()
{
    if (m_listener)
        m_listener->invoke(this);
}

void Brush::resetLastPoint() { m_lastX = m_lastY = NoPoint; }

}  // namespace GH
