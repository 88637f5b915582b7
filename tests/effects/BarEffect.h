#pragma once
// The effect double of the effect-panel tests: one parameter "Level" (default
// 40) on a panel of one track bar "ValueBar"; apply fills its rectangle with
// the level as grey and, while gateOpen is false, holds at its start.

#include <atomic>
#include <chrono>
#include <thread>

#include "EffectModel.h"
#include "GParamSet.h"
#include "PixMapARGB32.h"
#include "VclComCtrls.h"

namespace effects_test {

class BarPanel : public InternEffectPanel {
public:
    explicit BarPanel(InternEffect* effect);
    void updateControls() override;
    void barChange(TObject*);
    TTrackBar* bar;
};

// Fills its rectangle with the level as grey; holds at the gate while closed.
class BarEffect : public InternEffect {
public:
    explicit BarEffect(EffectId id = 201, const char* name = "Balken")
        : panelBar(new BarPanel(this)), m_id(id), m_name(name)
    {
        setPanel(panelBar);
        initParams();
    }
    void exportParams(GParamSet& p) const override { p.setInt("Level", level); }
    void importParams(const GParamSet& p) override { p.getInt("Level", level); }
    void setDefaults() override { level = 40; }
    EffectId id() const override { return m_id; }
    int16_t group() const override { return 14000; }
    GString name() const override { return m_name; }
    bool hasParams() const override { return true; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32&, const PixChannel*) override
    {
        inside.store(true);
        while (!gateOpen.load())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const uint32_t grey = 0xFF000000u | uint32_t(level) * 0x010101u;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                target.argb()[y * target.width() + x] = grey;
        return true;
    }

    int level = 0;
    BarPanel* panelBar;
    std::atomic<bool> inside{false};
    std::atomic<bool> gateOpen{true};

private:
    EffectId m_id;
    const char* m_name;
};

inline BarPanel::BarPanel(InternEffect* effect) : InternEffectPanel(effect)
{
    SetClientWidth(210);
    SetClientHeight(53);
    bar = new TTrackBar(this);
    bar->SetName("ValueBar");
    bar->SetParent(this);
    bar->SetBounds(0, 20, 170, 30);
    bar->SetMax(100);
    bar->OnChange = TNotifyEvent(this, &BarPanel::barChange);
    removeSelRange(bar->GetHandle());
}

inline void BarPanel::updateControls()
{
    bar->SetPosition(static_cast<BarEffect*>(effect)->level);
}

inline void BarPanel::barChange(TObject*)
{
    static_cast<BarEffect*>(effect)->level = bar->GetPosition();
    notifyChanged();
}

}  // namespace effects_test
