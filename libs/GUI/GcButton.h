#pragma once
// The push button of the components: a caption face (a skinned rounded
// gradient with a centred caption and an optional small icon) or a phase face
// (one of the five bitmaps of a skin's button phases). A button is a plain
// push button, a toggle that latches and releases on alternate clicks, or a
// member of a radio group in which latching one releases all the others.

#include <cstdint>

#include "GFunctor.h"
#include "GcComponent.h"

class GButtonPhases;
class GcButton;
class GcButtonGroup;
class TGraphic;

using CbGcButton = GFunctorBase1_void<GcButton*>;
using GcButtonVector = GVector<GcButton*>;

enum GcButtonState : uint8_t { btnNormal = 0, btnHot = 1, btnPressed = 2, btnDown = 3 };

class GcButton : public GcComponent {
public:
    explicit GcButton(GcContainer* owner);
    ~GcButton() override;

    // Takes the caption and the caption face; the base text and the native
    // window keep theirs, and nothing is repainted.
    void setText(const GString& text) override;
    bool loadFromXml(const TiXmlElement* element, GDlgCompPtrMap& names) override;
    bool handleMessage(TMessage& message) override;
    void paintBackground(TCanvas* canvas) override;
    void mouseDown(TShiftState shift, const GPoint& p) override;
    void mouseUp(TShiftState shift, const GPoint& p) override;
    void doubleClicked() override {}
    void mouseMove(TShiftState shift, const GPoint& p) override;
    void mouseEntered() override;
    void mouseLeft() override;
    void enabledChanged() override { repaint(); }

    // Null is ignored. The phases stay the skin's.
    void setPhases(GButtonPhases* phases);
    // Not owned.
    void setIcon(TGraphic* icon);
    void setToggle(bool on) { m_toggle = on; }
    void setFireOnPress(bool on) { m_fireOnPress = on; }
    bool firesOnPress() const { return m_fireOnPress; }
    void setTagValue(int32_t value) { m_tagValue = value; }
    int32_t getTagValue() const { return m_tagValue; }
    // Clears the toggle flag; joins the group when there is one. It does not
    // leave a group joined before.
    void setGroup(GcButtonGroup* group);
    GcButtonGroup* getGroup() const { return m_group; }
    // Both take the callback over, deleting the one held so far.
    void setOnClick(CbGcButton* callback);
    void setOnMouseEnter(CbGcButton* callback);

    bool isDown() const { return m_state == btnDown; }
    // Latches or releases without a callback; a grouped button releases
    // the others either way.
    void setDown(bool down);
    // Latches as a click would and calls the click callback; nothing when
    // already down.
    void press();

    GcButtonState getState() const { return m_state; }
    bool isCaptionFace() const { return m_captionFace; }
    const GButtonPhases* getPhases() const { return m_phases; }
    bool isToggle() const { return m_toggle; }
    const GString& getCaption() const { return m_caption; }

private:
    friend class GcButtonGroup;
    void setState(GcButtonState state);
    bool containsPoint(const GPoint& p) const;
    void paintCaptionFace(TCanvas* canvas);
    void fire(CbGcButton* callback);

    bool m_captionFace = true;
    GcButtonState m_state = btnNormal;
    GButtonPhases* m_phases = nullptr;
    GString m_caption;
    GcButtonGroup* m_group = nullptr;
    int32_t m_tagValue = 0;
    bool m_toggle = false;
    bool m_fireOnPress = false;
    CbGcButton* m_onClick = nullptr;
    CbGcButton* m_onMouseEnter = nullptr;
    TGraphic* m_icon = nullptr;
};

// A radio group of buttons, which it does not own. It lives while it has a
// member: the last button to leave deletes it.
class GcButtonGroup {
public:
    GcButtonGroup() = default;
    GcButtonGroup(const GcButtonGroup&) = delete;
    GcButtonGroup& operator=(const GcButtonGroup&) = delete;
    // Ungroups every member, which also clears their toggle flags.
    virtual ~GcButtonGroup();

    void add(GcButton* button) { m_buttons.push_back(button); }
    // Deletes the group when it was the last member.
    void remove(GcButton* button);
    // Every other member goes to normal.
    void select(GcButton* button);
    const GcButtonVector& getButtons() const { return m_buttons; }

private:
    GcButtonVector m_buttons;
};
