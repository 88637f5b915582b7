#pragma once
// The horizontal slider of the components: a rail stretched from a bitmap
// and a thumb that the user drags, steps with the arrow keys or the wheel, or
// resets with a double click. The whole slider is composed off-screen and
// drawn with one copy, so dragging does not flicker.

#include <cstdint>

#include "GFunctor.h"
#include "GcComponent.h"

class GcTrackBar;
class TBitmap;

// Called with the slider and whether the user is still dragging.
using CbGcTrackBar = GFunctorBase2_void<GcTrackBar*, bool>;

class GcTrackBar : public GcComponent {
public:
    explicit GcTrackBar(GcContainer* owner);
    ~GcTrackBar() override;

    bool canLoadFromXml(const TiXmlElement*) override { return true; }
    // "Min", "Max", "Pos" and "DefPos" straight into the fields, unclamped;
    // without "DefPos" the default is the loaded position.
    bool loadFromXml(const TiXmlElement* element, GDlgCompPtrMap& names) override;
    bool handleMessage(TMessage& message) override;
    void paintBackground(TCanvas* canvas) override;
    void resized() override;
    void mouseDown(TShiftState shift, const GPoint& p) override;
    void mouseUp(TShiftState shift, const GPoint& p) override;
    void doubleClicked() override;
    void mouseMove(TShiftState shift, const GPoint& p) override;

    int getPosition() const { return m_position; }
    int getPressPosition() const { return m_pressPosition; }
    int getDefaultPosition() const { return m_defaultPosition; }
    int getMin() const { return m_minimum; }
    int getMax() const { return m_maximum; }
    int getThumbX() const { return m_thumbX; }
    int getThumbY() const { return m_thumbY; }
    bool isGradient() const { return m_gradient; }
    // Store the bound only: callers set the range, then the position.
    void setMin(int value) { m_minimum = value; }
    void setMax(int value) { m_maximum = value; }
    // Clamped to the range, then compared: an unchanged value does nothing.
    void setPosition(int value, bool notify);
    // Takes the callback over, deleting the one held so far.
    void setOnChange(CbGcTrackBar* callback);
    void setGradientThumb(bool on);

    // The pictures, owned; callers may load others into them.
    TBitmap* getRailBitmap() const { return m_railBitmap; }
    TBitmap* getThumbBitmap() const { return m_thumbBitmap; }

private:
    void placeThumb();
    void dragTo(int x);
    void notify(bool tracking);

    int32_t m_position = 50;
    int32_t m_pressPosition = 50;
    int32_t m_defaultPosition = 50;
    int32_t m_minimum = 0;
    int32_t m_maximum = 100;
    int32_t m_thumbX = 0;
    int32_t m_thumbY = 0;
    TBitmap* m_railBitmap = nullptr;
    TBitmap* m_thumbBitmap = nullptr;
    TBitmap* m_backBuffer = nullptr;
    CbGcTrackBar* m_onChange = nullptr;
    bool m_gradient = false;
};
