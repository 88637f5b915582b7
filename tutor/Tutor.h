#pragma once
// The tutorial panel of the main window. So far it holds its overview, a
// closed snap panel with nothing in it yet, and remembers the page it was
// told to show; the categories and the task pages come with the tutorials.

#include <cstdint>

#include "GcPanel.h"

class GcSnapPanel;

class Tutor : public GcPanel {
public:
    // Made without an owner; the main window hides it and places it.
    explicit Tutor(GcContainer* owner);
    ~Tutor() override;

    // 1 to 19 a task page, 0 the overview again.
    void showPage(uint8_t page) { m_pageNumber = page; }
    uint8_t pageNumber() const { return m_pageNumber; }
    GcSnapPanel* overview() const { return m_overview; }

private:
    uint8_t m_pageNumber = 0;
    GcSnapPanel* m_overview;
};
