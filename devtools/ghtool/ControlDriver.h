#pragma once
// The control driver of ghtool's panel commands: finds a control by name (a
// VCL component's Name, or the name a caller gives a Gc component) and drives
// it through the input path of the headless desktop as a user would, and
// prints one line per control.
//
// Verbs: slide NAME TO [N] (press on the thumb, N moves, default 3, release
// at the position TO), type NAME TEXT (focus, select all, Delete, the
// characters one by one, Tab: the empty text passes on the way), click NAME,
// choose NAME I (a drop-down, list or radio item), check NAME 0|1, key NAME
// KEYS, drag NAME X,Y X2,Y2 [N] [right]. Answers for the next modal loop:
// pick RRGGBB|cancel (the colour dialog), gradient N|cancel (the gradient
// chooser), box yes|no|ok|cancel (a message box). Where the program has no
// colour dialog or gradient chooser installed, the driver serves pick and
// gradient itself; no queued answer is a cancel.

#include <string>
#include <vector>

class GcComponent;
class TControl;
class TWinControl;

namespace ghtool {

struct DrivenControl {
    std::string name;
    TControl* vcl = nullptr;
    GcComponent* gc = nullptr;
};

// The named VCL controls below root (root itself left out), in creation
// order, depth first.
void collectControls(TWinControl* root, std::vector<DrivenControl>& out);

// The text in double quotes, with '"' and '\' escaped by a backslash, as
// the ctl lines quote texts.
std::string quotedText(const std::string& text);

// "ctl NAME CLASS L,T,W,H visible=0|1 enabled=0|1" and the kind's fields;
// withTabs adds tab=N to controls that take the focus and page=P ticks=F
// selrange=0|1 to VCL track bars.
std::string controlLine(const DrivenControl& control, bool withTabs = false);

class ControlDriver {
public:
    ControlDriver();
    ~ControlDriver();
    ControlDriver(const ControlDriver&) = delete;
    ControlDriver& operator=(const ControlDriver&) = delete;

    // Runs a verb on the controls; known turns false for a word that is no
    // verb. An empty text when it went well, else why not.
    std::string run(const std::vector<DrivenControl>& controls, const std::vector<std::string>& words, bool& known);

private:
    struct Answers;
    Answers* m_answers;
};

}  // namespace ghtool
