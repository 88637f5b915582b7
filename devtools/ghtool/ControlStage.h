#pragma once
// One self-drawn control alone on a borderless form of its size on the
// headless desktop, driven by left-button steps through the input path:
// the stage of ghtool curve-edit and panel-controls.

#include <cstdint>
#include <memory>
#include <string>

#include "VclForm.h"

namespace ghtool {

class ControlStage {
public:
    // A form of width x height at a fixed place on the desktop.
    ControlStage(int width, int height);
    ~ControlStage();
    ControlStage(const ControlStage&) = delete;
    ControlStage& operator=(const ControlStage&) = delete;

    TForm* form() const { return m_form.get(); }
    // Shows the form and lets it paint.
    void show();
    void resize(int width, int height);

    // Left-button input at a pixel of the form's client area (points
    // outside it reach the control that holds the capture).
    void press(int x, int y);
    void move(int x, int y);
    void release();

    // The form's picture: PNG when the name ends in .png, else PPM.
    bool shot(const std::string& path, std::string& error);

    // The steps both commands share: press X,Y, move X,Y, release and
    // shot FILE. Handled when the step is one of them; false with the
    // reason in error when it is one but cannot be done.
    bool sharedStep(const std::string& step, const std::string& value, bool& handled, std::string& error);

private:
    void feed(int type, int x, int y);

    std::unique_ptr<TForm> m_form;
    int m_x = 0, m_y = 0;
};

// "X,Y" into two ints within -30000..30000.
bool parseXY(const std::string& text, int& x, int& y);
// Three lines of 256 counts (red, green, blue), each 0..2^31-1.
bool readCountsFile(const std::string& path, int32_t counts[3][256], std::string& error);

}  // namespace ghtool
