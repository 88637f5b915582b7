#pragma once
// Curves of the red, green, blue and grey level counts that an owner fills
// in: a line each, or bars. The highest count of the three tables fills the
// control's height.

#include <cstdint>

#include "VclControl.h"

class THistogram : public TGraphicControl {
    VCL_CLASS(THistogram, TGraphicControl)

public:
    enum Colour { RedCounts = 0, GreenCounts = 1, BlueCounts = 2 };

    explicit THistogram(TComponent* owner);

    // The owner's tables of 256 counts; repaint after filling them.
    int32_t* counts(int colour) { return m_counts[colour]; }
    const int32_t* counts(int colour) const { return m_counts[colour]; }
    // Copies three tables (null leaves that one) and repaints.
    void setCounts(const int32_t* red, const int32_t* green, const int32_t* blue);
    // The largest count of each table at the last painting.
    int32_t maximum(int colour) const { return m_maxima[colour]; }

    bool GetRed() const { return m_show[0]; }
    bool GetGreen() const { return m_show[1]; }
    bool GetBlue() const { return m_show[2]; }
    bool GetGray() const { return m_show[3]; }
    void SetRed(bool v) { setShown(0, v); }
    void SetGreen(bool v) { setShown(1, v); }
    void SetBlue(bool v) { setShown(2, v); }
    void SetGray(bool v) { setShown(3, v); }
    bool GetSolidRed() const { return m_solid[0]; }
    bool GetSolidGreen() const { return m_solid[1]; }
    bool GetSolidBlue() const { return m_solid[2]; }
    bool GetSolidGray() const { return m_solid[3]; }
    void SetSolidRed(bool v) { setSolid(0, v); }
    void SetSolidGreen(bool v) { setSolid(1, v); }
    void SetSolidBlue(bool v) { setSolid(2, v); }
    void SetSolidGray(bool v) { setSolid(3, v); }

protected:
    void Paint() override;

private:
    void setShown(int curve, bool v);
    void setSolid(int curve, bool v);
    // The curve's count at a level: a table's, or the grey mean of the three.
    int64_t count(int curve, int level) const;

    int32_t m_counts[3][256] = {};
    int32_t m_maxima[3] = {};
    bool m_show[4] = {true, true, true, true};  // red, green, blue, grey
    bool m_solid[4] = {};
};
