/*
 * Names the presets folder and copies an effect's parameters between the model and its two
 * remembered sets.
 */
#include "PresetSrv.h"

#include "EffectModel.h"

PresetSrv::PresetSrv(const GFileName& programFolder) : m_folder(programFolder)
{
    m_folder += "presets";
}

void PresetSrv::storeSet(PresetModel& model, int n)
{
    GParamSet* set = n == 1 ? &model.remembered1 : n == 2 ? &model.remembered2 : nullptr;
    if (!set)
        return;
    // Exported into a fresh set first, so the remembered set stays untouched if the export throws.
    GParamSet params;
    model.exportParams(params);
    set->assign(params);
}

void PresetSrv::restoreSet(PresetModel& model, int n)
{
    if (n == 0)
        model.setDefaults();
    else if (n == 1)
        model.importParams(model.remembered1);
    else if (n == 2)
        model.importParams(model.remembered2);
}
