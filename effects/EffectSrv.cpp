/*
 * Turns a table of creator functions into an id-indexed factory and answers the menu questions
 * around it: the order of the effects, the submenu captions of a group code and the contents of
 * the plug-in submenu. The constructor copies the rows into m_create, which createEffect reads on
 * each call; the menu functions do not touch that table.
 */
#include "EffectSrv.h"

#include <memory>

#include "GResString.h"
#include "VclMenu.h"

namespace GH {

namespace {

// The effects menu, in its order.
const EffectId kMenuEffects[] = {23, 47, 55, 57, 15, 6,  44, 56, 34, 41, 40, 51, 35, 27, 30, 25, 29, 46,
                                 37, 3,  9,  33, 14, 45, 8,  42, 20, 19, 21, 16, 0,  53, 54, 36, 50, 32,
                                 28, 11, 24, 38, 22, 5,  4,  31, 7,  2,  1,  18, 10, 39, 26, 12, 17};

// Group code to the string-table id of its submenu caption.
struct GroupCaption {
    int16_t group;
    int stringId;
};
const GroupCaption kGroupCaptions[] = {
    {1000, 49476},   // Farbfilter
    {2000, 49661},   // Kunstfilter
    {3000, 49707},   // Malfilter
    {4000, 49952},   // Renderingfilter
    {5000, 49982},   // Scharfzeichnungsfilter
    {6000, 50058},   // Stilisierungsfilter
    {7000, 50060},   // Störungsfilter
    {8000, 50065},   // Strukturierungsfilter
    {9000, 50131},   // Vergröberungsfilter
    {10000, 50155},  // Verzerrungsfilter
    {11000, 50156},  // Videofilter
    {12000, 50177},  // Weichzeichnungsfilter
    {13000, 50202},  // Zeichenfilter
};
constexpr int kColourFilters = 49476;
constexpr int kChannels = 49622;      // Kanäle
constexpr int kOtherFilters = 50025;  // Sonstige Filter

}  // namespace

EffectSrv::EffectSrv(const GFileName& programFolder, const EffectClass* rows, std::size_t count)
    : m_folder(programFolder)
{
    menuEffects.assign(std::begin(kMenuEffects), std::end(kMenuEffects));
    // A null table leaves every slot of m_create null, so createEffect then answers null for each
    // id.
    for (std::size_t i = 0; rows && i < count; ++i)
        m_create[rows[i].id] = rows[i].create;
}

Effect* EffectSrv::createEffect(EffectId id, int preset)
{
    Effect* (*create)() = m_create[id];
    if (!create)
        return nullptr;
    // Holds the new effect until release, so that an exception from applyPreset frees it.
    std::unique_ptr<Effect> effect;
    {
        // The guard ends with this block, so a preset is applied with the previous current folder
        // back in place.
        GTmpCurDir inProgramFolder(m_folder);
        effect.reset(create());
    }
    if (effect && preset != -1)
        effect->applyPreset(preset);
    return effect.release();
}

void EffectSrv::buildPluginMenu(TMenuItem* submenu, const TNotifyEvent&)
{
    if (!submenu)
        return;
    // Removed from the end, down to items 0 and 1. Delete only takes an item out of the menu, so
    // it is freed separately.
    while (submenu->GetCount() > 2) {
        TMenuItem* item = submenu->GetItem(submenu->GetCount() - 1);
        submenu->Delete(submenu->GetCount() - 1);
        delete item;
    }
    // No plug-in host yet, so a scan finds nothing.
    auto* empty = new TMenuItem(submenu);
    empty->SetCaption(LoadRStr(49671).c_str());
    empty->SetEnabled(false);
    submenu->Add(empty);
}

int EffectSrv::groupSubmenuIds(int16_t group, int ids[2])
{
    if (group == 0)
        return 0;
    if (group == 1100) {
        ids[0] = kColourFilters;
        ids[1] = kChannels;
        return 2;
    }
    // 2000 puts 49661 in ids[0] and answers 1; a code such as 1234 matches no row and gets 50025.
    // ids[1] is written for 1100 alone.
    for (const GroupCaption& g : kGroupCaptions)
        if (g.group == group) {
            ids[0] = g.stringId;
            return 1;
        }
    ids[0] = kOtherFilters;
    return 1;
}

}  // namespace GH
