#pragma once
// The picture size dialog: the new size of the whole picture in pixels or
// in percent of the present size, optionally keeping its aspect ratio, the
// two resolutions and the interpolation. It remembers the ratio switch and
// the interpolation for the program run (on, linear at the start).

#include "SkinFormKinds.h"
#include "VclComCtrls.h"

class GcButton;
class TCheckBox;
class TEdit;
class TIntEdit;
class TRadioGroup;
class TUpDown;

class TSizeDialog : public DialogSkinForm {
    VCL_CLASS(TSizeDialog, DialogSkinForm)

public:
    explicit TSizeDialog(TComponent* owner);
    ~TSizeDialog() override;

    // The picture's size: old and new size, the fields refreshed.
    void setSize(int width, int height);
    int newWidth() const { return int(m_newWidth); }
    int newHeight() const { return int(m_newHeight); }
    // 0 none, 1 linear, 2 cubic.
    int interpolation() const;
    // Back to the values of a program start (for tests).
    static void resetRemembered();

    // Written by the caller before the dialog shows, read after OK.
    int resolutionX = 72;
    int resolutionY = 72;

    TEdit* PixelX;
    TEdit* PixelY;
    TEdit* ProzX;
    TEdit* ProzY;
    TCheckBox* RatioBox;
    TRadioGroup* InterpolationGroup;
    TUpDown* DpiXEditA;
    TUpDown* DpiYEditA;
    TIntEdit* DpiXEdit = nullptr;
    TIntEdit* DpiYEdit = nullptr;

    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void PixelXChange(TObject* sender);
    void PixelYChange(TObject* sender);
    void ProzXChange(TObject* sender);
    void ProzYChange(TObject* sender);
    void RatioBoxClick(TObject* sender);
    void DpiXEditChange(TObject* sender);
    void DpiYEditChange(TObject* sender);
    void DpiXEditAChangingEx(TObject* sender, bool& allow, short value, TUpDownDirection direction);
    void DpiYEditAChangingEx(TObject* sender, bool& allow, short value, TUpDownDirection direction);

private:
    void refresh();
    void show(TEdit* edit, long long value);
    void heightFollowsWidth();
    void widthFollowsHeight();
    void okClicked(GcButton* button);
    void cancelClicked(GcButton* button);

    float m_newWidth = 0;
    float m_newHeight = 0;
    float m_oldWidth = 0;
    float m_oldHeight = 0;
    GcButton* m_ok = nullptr;
    GcButton* m_cancel = nullptr;
};
