#pragma once
// The New picture dialog: size, resolutions and paper colour of a new,
// empty picture. It remembers its last confirmed values for the program run
// (800 x 600, the item "800 x 600", 72 x 72 dpi, white at the start); the
// caller reads the accessors after OK and builds the picture.

#include <cstdint>

#include "SkinFormKinds.h"

class CtColorChooser;
class GcButton;
class GcNumEdit;
class TComboBox;
class TGroupBox;

class TNewDialog : public DialogSkinForm {
    VCL_CLASS(TNewDialog, DialogSkinForm)

public:
    explicit TNewDialog(TComponent* owner);
    ~TNewDialog() override;

    int width() const;
    int height() const;
    int resolutionX() const;
    int resolutionY() const;
    // 0x00RRGGBB: the colour the user picked here, else the remembered one
    // (the chooser shows it through the display gamma tables).
    uint32_t paperColor() const;

    // The standard sizes of StandardBox, by item.
    static constexpr int kStandardSizes = 9;
    static void standardSize(int index, int& width, int& height);
    // Back to the values of a program start (for tests).
    static void resetRemembered();
    // The paper colour as an earlier OK left it (for tests).
    static void rememberPaperColor(uint32_t color);

    TGroupBox* GroupBox1;
    TComboBox* StandardBox;
    TGroupBox* ResBox;
    GcNumEdit* widthEdit() const { return m_width; }
    GcNumEdit* heightEdit() const { return m_height; }
    GcNumEdit* resolutionXEdit() const { return m_resX; }
    GcNumEdit* resolutionYEdit() const { return m_resY; }
    CtColorChooser* chooser() const { return m_chooser; }

    void StandardBoxChange(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);

private:
    void okClicked(GcButton* button);
    void cancelClicked(GcButton* button);
    void colourPicked(CtColorChooser* chooser);

    GcButton* m_ok = nullptr;
    GcButton* m_cancel = nullptr;
    CtColorChooser* m_chooser = nullptr;
    GcNumEdit* m_width = nullptr;
    GcNumEdit* m_height = nullptr;
    GcNumEdit* m_resX = nullptr;
    GcNumEdit* m_resY = nullptr;
    bool m_picked = false;
};
