#pragma once
// ViewEffect: an effect that changes only what a picture window shows. The
// picture view lets every effect of its list work in place on the part of
// each displayed block that lies inside the effect's picture rectangle (the
// crop tool dims the area outside its frame so). The view does not own its
// effects; an owner takes an effect out of every view before deleting it.
// The effect each one runs comes with its tool.

#include "GContainers.h"
#include "GGeometry.h"

class PixMapARGB32;

class ViewEffect {
public:
    explicit ViewEffect(const GRect& rect = GRect()) : m_rect(rect) {}
    ViewEffect(const ViewEffect&) = delete;
    ViewEffect& operator=(const ViewEffect&) = delete;
    virtual ~ViewEffect() = default;

    // The picture rectangle the effect covers.
    virtual GRect rect() const { return m_rect; }
    void setRect(const GRect& rect) { m_rect = rect; }
    // Runs the effect in place on that part (block pixels) of the block
    // buffer; an empty part does nothing and answers true.
    virtual bool applyToBlock(const GRect& part, PixMapARGB32& block);

private:
    GRect m_rect;
};

// A view's effects in insertion order, not owned.
class ViewEffectVector : public GVector<ViewEffect*> {};
