/*
 * Creates the self-drawn controls from their class names and holds the edge drawing and count
 * copying that such controls share. The lookup runs over a table of creator functions, so a
 * further class needs its header and a row there.
 */
#include "PanelControls.h"

#include <algorithm>
#include <cstring>

#include "CallbackPreview.h"
#include "CurveEdit.h"
#include "DirectionControl.h"
#include "GradientBar.h"
#include "HiLoBar.h"
#include "Histogram.h"

namespace {

// A constructor has no address to store, so the table holds one instance of this function for each
// class.
template <class T>
TControl* make(TComponent* owner)
{
    return new T(owner);
}

const struct {
    const char* name;
    TControl* (*create)(TComponent*);
} kClasses[] = {
    {"THistogram", make<THistogram>},     {"TDirectionControl", make<TDirectionControl>},
    {"THiLoBar", make<THiLoBar>},         {"TGradientBar", make<TGradientBar>},
    {"TCallbackPreview", make<TCallbackPreview>}, {"TCurveEdit", make<TCurveEdit>},
};

}  // namespace

TControl* createPanelControl(const char* className, TComponent* owner)
{
    for (const auto& c : kClasses)
        if (std::strcmp(c.name, className) == 0)
            return c.create(owner);
    return nullptr;
}

namespace panelcontrols {

void drawSunkenEdge(TCanvas* c, int w, int h)
{
    c->GetPen()->SetStyle(psSolid);
    c->GetPen()->SetWidth(1);
    c->GetPen()->SetColor(clBtnShadow);
    c->MoveTo(0, h - 1);
    c->LineTo(0, 0);
    c->LineTo(w - 1, 0);
    c->GetPen()->SetColor(clBtnHighlight);
    c->LineTo(w - 1, h - 1);
    // LineTo leaves out its end point, so the line runs on to -1 to colour the bottom left pixel.
    c->LineTo(-1, h - 1);
}

void copyCounts(int32_t (&tables)[3][256], const int32_t* red, const int32_t* green, const int32_t* blue)
{
    const int32_t* from[3] = {red, green, blue};
    for (int k = 0; k < 3; ++k)
        if (from[k])
            std::copy(from[k], from[k] + 256, tables[k]);
}

}  // namespace panelcontrols
