#pragma once
// The preset service: the name of the presets folder, and the copies of an
// effect's parameters into and out of its two remembered sets.

#include "GFileName.h"

class PresetModel;

class PresetSrv {
public:
    // programFolder ends in a separator, as the core's folder does.
    explicit PresetSrv(const GFileName& programFolder);

    // The program folder followed by "presets", without a trailing separator.
    // Nothing reads or writes files there yet.
    const GFileName& presetsFolder() const { return m_folder; }

    // n = 1 or 2: the model's parameters into remembered set n; other n
    // change nothing.
    static void storeSet(PresetModel& model, int n);
    // n = 0: the defaults; n = 1 or 2: remembered set n imported; other n
    // change nothing.
    static void restoreSet(PresetModel& model, int n);

private:
    GFileName m_folder;
};
