#include "PanelControls.h"

#include <cstring>

#include "CallbackPreview.h"
#include "CurveEdit.h"
#include "DirectionControl.h"
#include "GradientBar.h"
#include "HiLoBar.h"
#include "Histogram.h"

namespace {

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
