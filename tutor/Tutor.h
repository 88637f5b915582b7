#pragma once
// The tutorial panel of the main window. So far it holds its overview, a
// closed snap panel with nothing in it yet, and remembers what the page
// sessions told it (the page to show, the page's effect and size); the
// categories and the task pages come with the tutorials.

#include <cstdint>

#include "GcPanel.h"
#include "SessionFamily.h"

class GcSnapPanel;

class Tutor : public GcPanel, public GH::Tutor {
public:
    // Made without an owner; the main window hides it and places it.
    explicit Tutor(GcContainer* owner);
    ~Tutor() override;

    // 1 to 19 a task page, 0 the overview again.
    void showPage(int page) override { m_pageNumber = uint8_t(page); }
    uint8_t pageNumber() const { return m_pageNumber; }
    GcSnapPanel* overview() const { return m_overview; }

    // No page components yet: no caption, and the size stays as given.
    GString pageCaption() const override { return GString(); }
    void setPageEffect(::Effect* effect) override { m_pageEffect = effect; }
    void setPageSize(const GSize& size) override { m_pageSize = size; }
    GSize pageSize() const override { return m_pageSize; }
    int pagePlacement() const override { return 4; }

private:
    uint8_t m_pageNumber = 0;
    GcSnapPanel* m_overview;
    ::Effect* m_pageEffect = nullptr;
    GSize m_pageSize;
};
