/*
 * Keeps one borderless form on the desktop and drives it with made-up mouse events. Client
 * coordinates become screen points, go into the platform's input queue and are pumped through the
 * application before the call returns, so each step sees the effect of the one before. Presses and
 * moves record their position, because a release is given none and happens where the pointer last
 * was. Script words are mapped onto these calls, and words that are not known here are handed back
 * to the caller. Two parsers for command arguments and count files stand beside it.
 */
#include "ControlStage.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "GhTool.h"
#include "PlatInput.h"
#include "VclApplication.h"
#include "WindowShot.h"

namespace ghtool {

namespace {
// Shared by all stages of the process, so the time stamps keep rising when a second form follows
// the first.
uint32_t g_time = 1000;
}  // namespace

ControlStage::ControlStage(int width, int height)
{
    Application->Initialize();
    m_form = std::make_unique<TForm>(nullptr);
    m_form->SetBorderStyle(bsNone);
    m_form->SetColor(clBtnFace);
    m_form->SetBounds(40, 30, width, height);
    m_form->SetClientWidth(width);
    m_form->SetClientHeight(height);
}

ControlStage::~ControlStage()
{
    // The form goes before the pump, so messages left by its destruction are handled here and not
    // in a later stage's first pump.
    m_form.reset();
    Application->ProcessMessages();
}

void ControlStage::show()
{
    m_form->Show();
    Application->ProcessMessages();
}

void ControlStage::resize(int width, int height)
{
    m_form->SetClientWidth(width);
    m_form->SetClientHeight(height);
    Application->ProcessMessages();
}

void ControlStage::feed(int type, int x, int y)
{
    const TPoint at = m_form->ClientToScreen(TPoint(x, y));
    plat::InputEvent e;
    e.type = plat::InputEvent::Type(type);
    e.x = at.x;
    e.y = at.y;
    // Far enough apart that two presses never make a double click.
    e.time = (g_time += 700);
    plat::postInput(e);
    Application->ProcessMessages();
}

void ControlStage::press(int x, int y)
{
    // The pointer arrives before the button goes down, as with a real mouse, so the control has
    // seen the move when the press comes.
    feed(int(plat::InputEvent::Type::Move), x, y);
    feed(int(plat::InputEvent::Type::ButtonDown), x, y);
    m_x = x;
    m_y = y;
}

void ControlStage::move(int x, int y)
{
    feed(int(plat::InputEvent::Type::Move), x, y);
    m_x = x;
    m_y = y;
}

void ControlStage::release() { feed(int(plat::InputEvent::Type::ButtonUp), m_x, m_y); }

bool ControlStage::shot(const std::string& path, std::string& error)
{
    // The test is case-sensitive and wants a name before the ending: "a.png" gives PNG, while
    // "a.PNG" and a bare ".png" give PPM.
    const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    return png ? writeWindowShotPng(m_form->GetHandle(), path, error)
               : writeWindowShot(m_form->GetHandle(), path, error);
}

bool ControlStage::sharedStep(const std::string& step, const std::string& value, bool& handled,
                              std::string& error)
{
    handled = true;
    int x = 0, y = 0;
    if (step == "press" || step == "move") {
        if (!parseXY(value, x, y)) {
            error = step + " takes X,Y";
            return false;
        }
        if (step == "press")
            press(x, y);
        else
            move(x, y);
        return true;
    }
    if (step == "release") {
        release();
        return true;
    }
    if (step == "shot")
        return shot(value, error);
    // An unknown step returns true with handled false, so a caller must look at handled before it
    // takes true for done.
    handled = false;
    return true;
}

bool parseXY(const std::string& text, int& x, int& y)
{
    const std::size_t comma = text.find(',');
    long long a = 0, b = 0;
    // The range is checked on the wide values before they are narrowed, and x and y are written
    // only when both halves are good.
    if (comma == std::string::npos || !parseInt(text.substr(0, comma), a) || !parseInt(text.substr(comma + 1), b) ||
        a < -30000 || a > 30000 || b < -30000 || b > 30000)
        return false;
    x = int(a);
    y = int(b);
    return true;
}

bool readCountsFile(const std::string& path, int32_t counts[3][256], std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::string line;
    for (int k = 0; k < 3; ++k) {
        if (!std::getline(in, line)) {
            error = path + ": " + std::to_string(k) + " lines instead of 3";
            return false;
        }
        std::istringstream words(line);
        std::string word;
        int i = 0;
        while (words >> word) {
            long long v = 0;
            // The test for 256 comes first, so a 257th word is refused before it could be written
            // past the row. Rows read before a failure stay filled in the caller's array.
            if (i == 256 || !parseInt(word, v) || v < 0 || v > 0x7FFFFFFF) {
                error = path + ": line " + std::to_string(k + 1) + " is not 256 counts of 0 to 2147483647";
                return false;
            }
            counts[k][i++] = int32_t(v);
        }
        if (i != 256) {
            error = path + ": line " + std::to_string(k + 1) + " has " + std::to_string(i) + " counts, not 256";
            return false;
        }
    }
    return true;
}

}  // namespace ghtool
