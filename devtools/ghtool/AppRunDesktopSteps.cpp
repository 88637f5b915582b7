// The steps and print topics of ghtool app-run for the desktop as a person
// uses it: every window painted afresh (so that a shot before and after
// shows any pixel nobody painted again), the mouse pressed, dragged and
// turned at screen points, and the task strip's buttons.

#include <cstdio>
#include <sstream>
#include <string>

#include "AppRun.h"
#include "PlatDesktop.h"
#include "PlatInput.h"
#include "PlatPaint.h"
#include "VclApplication.h"

namespace ghtool {
namespace {

// The steps' own clock: far apart, so that two presses never make a
// double click.
uint32_t g_clock = 1000000;

void post(plat::InputEvent e)
{
    e.time = (g_clock += 1000);
    plat::postInput(e);
    Application->ProcessMessages();
}

bool readPoint(std::istringstream& in, POINT* p)
{
    std::string word;
    char comma = 0;
    if (!(in >> word))
        return false;
    std::istringstream xy(word);
    std::string rest;
    return (xy >> p->x >> comma >> p->y) && comma == ',' && !(xy >> rest);
}

bool atEnd(std::istringstream& in)
{
    std::string rest;
    return !(in >> rest);
}

plat::InputEvent at(plat::InputEvent::Type type, POINT p, int button = 1)
{
    plat::InputEvent e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
    e.button = button;
    return e;
}

bool stepRedrawAll(const std::string& argument)
{
    if (!argument.empty())
        return false;
    plat::repaintAllWindows();
    Application->ProcessMessages();
    return true;
}

// "X,Y [right]": a click of the left (or right) button there.
bool stepClick(const std::string& argument)
{
    std::istringstream in(argument);
    POINT p{};
    if (!readPoint(in, &p))
        return false;
    std::string which;
    int button = 1;
    if (in >> which) {
        if (which != "right" || !atEnd(in))
            return false;
        button = 3;
    }
    post(at(plat::InputEvent::Type::Move, p));
    post(at(plat::InputEvent::Type::ButtonDown, p, button));
    post(at(plat::InputEvent::Type::ButtonUp, p, button));
    return true;
}

// "X,Y X,Y": the left button pressed at the first point, moved to the
// second in ten steps and released there.
bool stepDrag(const std::string& argument)
{
    std::istringstream in(argument);
    POINT from{}, to{};
    if (!readPoint(in, &from) || !readPoint(in, &to) || !atEnd(in))
        return false;
    post(at(plat::InputEvent::Type::Move, from));
    post(at(plat::InputEvent::Type::ButtonDown, from));
    for (int i = 1; i <= 10; ++i)
        post(at(plat::InputEvent::Type::Move,
                POINT{from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10}));
    post(at(plat::InputEvent::Type::ButtonUp, to));
    return true;
}

// "X,Y N": the wheel turned N notches there (positive away from the user).
bool stepWheel(const std::string& argument)
{
    std::istringstream in(argument);
    POINT p{};
    int notches = 0;
    if (!readPoint(in, &p) || !(in >> notches) || !atEnd(in) || notches == 0 || notches < -100 || notches > 100)
        return false;
    post(at(plat::InputEvent::Type::Move, p));
    plat::InputEvent e = at(plat::InputEvent::Type::Wheel, p);
    e.wheelDelta = 120 * notches;
    post(e);
    return true;
}

bool printStrip(const std::string& argument)
{
    if (!argument.empty())
        return false;
    for (const plat::TaskStripButton& b : plat::taskStripButtons())
        std::printf("strip %ld,%ld,%ld,%ld active=%d text=%s\n", long(b.rect.left), long(b.rect.top),
                    long(b.rect.right), long(b.rect.bottom), b.active ? 1 : 0, appRunQuoted(b.text).c_str());
    return true;
}

const AppRunStep kSteps[] = {
    {"redraw-all", "", stepRedrawAll},
    {"click", "X,Y [right]", stepClick},
    {"drag", "X,Y X,Y", stepDrag},
    {"wheel", "X,Y N", stepWheel},
};
GHTOOL_APP_RUN_STEPS(kSteps);

const AppRunTopic kTopics[] = {
    {"strip", "", printStrip},
};
GHTOOL_APP_RUN_TOPICS(kTopics);

}  // namespace
}  // namespace ghtool
