#pragma once
// The effect service: the ids the effects menu offers, the submenus of the
// group codes, and the factory that makes effects by id.
//
// The factory is a table of one row per effect class, which the effect
// library (fx/) provides and the service takes at construction, so this
// folder never links the library. An id without a row answers none.

#include <cstddef>
#include <cstdint>

#include "EffectModel.h"
#include "GContainers.h"
#include "GFileName.h"
#include "VclClosure.h"

class TMenuItem;

namespace GH {

// One row of the factory: the id and a function that makes a new effect of
// that class (owned by the caller; it may throw).
struct EffectClass {
    EffectId id;
    Effect* (*create)();
};

class EffectSrv : public ::EffectSrv {
public:
    // programFolder (ending in a separator) is made current while an
    // effect is constructed, since constructors open their data files by
    // paths relative to it. The rows are lent and must outlive the service;
    // a later row of an id replaces an earlier one.
    EffectSrv(const GFileName& programFolder, const EffectClass* rows, std::size_t count);

    // A new effect of the id, none when no row names it; a preset other
    // than -1 is applied before it is returned. The previous current folder
    // is back afterwards, also when a constructor throws (the exception
    // goes on to the caller).
    Effect* createEffect(EffectId id, int preset) override;

    const GFileName& programFolder() const { return m_folder; }

    // The effects of the effects menu, in menu order.
    GVector<EffectId> menuEffects;

    // The plug-in submenu filled anew: its first two items (the settings
    // item and a separator) stay, the rest go; one item a filter plug-in
    // found in the configured folders, tagged with its index and clicked
    // through onClick, or the disabled item "leer" when there is none.
    void buildPluginMenu(TMenuItem* submenu, const TNotifyEvent& onClick);

    // The string-table ids of the submenus a group code stands for,
    // outermost first: none for 0, two for 1100 (the colour filters, then
    // their channels submenu), one for every other code (the "other
    // filters" caption for codes without their own). Answers the count.
    static int groupSubmenuIds(int16_t group, int ids[2]);

private:
    GFileName m_folder;
    Effect* (*m_create[256])() = {};
};

}  // namespace GH
