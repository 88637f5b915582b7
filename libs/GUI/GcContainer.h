#pragma once
// A component that holds child components and arranges them through an owned
// layout manager, and hosts foreign VCL controls on its native window.
// Children are not owned: their owner deletes them; the container only lays
// them out and detaches them. Sizes flow upwards (preferred sizes from the
// children unless the size is fixed) and positions downwards (a relayout runs
// from the root container down).

#include "GcComponent.h"

class GcContainer;

class GLayoutManager {
public:
    virtual ~GLayoutManager() = default;
    // The container's preferred size from its visible children.
    virtual GSize preferredLayoutSize(GcContainer& container) = 0;
    virtual int widthForHeight(GcContainer& container, int height) = 0;
    virtual int heightForWidth(GcContainer& container, int width) = 0;
    // Places the visible children.
    virtual void layoutContainer(GcContainer& container) = 0;
    virtual bool canLoadFromXml() { return true; }
    // Reads the attributes of a template's "Layout" element.
    virtual bool loadFromXml(const TiXmlElement*) { return true; }
};

using WinControlVector = GVector<TWinControl*>;

class GcContainer : public GcComponent {
public:
    // Takes the layout manager (null allowed) over.
    GcContainer(GcContainer* owner, GLayoutManager* layout);
    // Detaches (hides) every child and foreign control without deleting
    // them, deletes the layout manager; the base then deletes what it owns.
    ~GcContainer() override;

    // False for the container itself and for a component already a child.
    bool add(GcComponent* component);
    // False when not a child; otherwise hides and detaches it.
    bool remove(GcComponent* component);
    bool addWinControl(TWinControl* control);
    bool removeWinControl(TWinControl* control);
    const GcComponentVector& getChildren() const { return m_children; }
    const WinControlVector& getWinControls() const { return m_winControls; }

    GLayoutManager* getLayout() const { return m_layoutManager; }
    // Deletes the current manager and takes the new one (null allowed).
    void setLayout(GLayoutManager* layout);
    bool isLayoutEnabled() const { return m_layoutEnabled; }
    void setLayoutEnabled(bool enabled);
    bool isSizeFixed() const { return m_sizeFixed; }
    void setSizeFixed(bool fixed);
    // Layout on here and in every container up to the root, and the root
    // placed on a VCL window.
    bool isLayoutActive() const;

    bool canLoadFromXml(const TiXmlElement*) override { return true; }
    // The container reader of a dialog template ("Dialog" and every
    // "Panel"): the common attributes, "sizeadaption", the first "Layout"
    // and the components. It lives with the template format in GcDialog.cpp.
    bool loadFromXml(const TiXmlElement* element, GDlgCompPtrMap& names) override;
    GSize getPreferredSize() override;
    void setPreferredSize(const GSize& size) override;
    bool hasHeightForWidth() override;
    int widthForHeight(int height) override;
    int heightForWidth(int width) override;
    void setFixedSize(const GSize& size) override;
    void relayout() override;
    void resized() override { doLayout(); }
    void enabledChanged() override;

    virtual void doLayout();

private:
    GLayoutManager* m_layoutManager;
    GcComponentVector m_children;
    WinControlVector m_winControls;
    bool m_sizeFixed = true;
    bool m_layoutEnabled = true;
};
