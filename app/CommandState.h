#pragma once
// The main window's commands by ControlID: which control each id the main
// window asks of the session stack stands for, and whether the stack's
// enabled answer, its visible answer or both are applied to it. Every other
// id is never asked. The update itself (TMainForm::updateControlStates) and
// the top-level menu handlers live in CommandState.cpp.

#include <cstddef>
#include <string>
#include <vector>

class TMainForm;

namespace cmdstate {

// What an id stands for.
enum class ControlKind {
    Component,     // a Gc component member of the main window, by name
    MenuItem,      // a named item of the form's menu
    EffectsFirst,  // the first item of the Effects menu
    EffectsRest,   // every other item directly in the Effects menu but the plug-in submenu
    PluginMenu,    // the plug-in submenu of the Effects menu
    TasksFirst,    // the first item of the Tasks menu
    TasksRest,     // every other item of the Tasks menu
    ImageBrowser,  // the image browser window, when it exists
    ChildButtons,  // the menu bar's child buttons of a maximised picture window
    OwnShortcuts,  // the main window's own handling of its menu short-cuts
    UndoRedo,      // the undo and redo buttons follow the picture's history
};

struct ControlRow {
    int id;
    ControlKind kind;
    const char* name;  // the member or menu item; empty for the other kinds
    bool enabled;      // the enabled answer is applied
    bool visible;      // the visible answer is applied
};

// The table in id order.
const std::vector<ControlRow>& controlTable();
// The row of the id, or none.
const ControlRow* findControl(int id);

// One id's state as its controls show it: 1 or 0, -1 where the table
// applies no such answer or no control exists, 2 where its several
// controls disagree.
struct ControlReadback {
    int enabled = -1;
    int visible = -1;
};
ControlReadback readControl(TMainForm& form, const ControlRow& row);
// "0", "1", "-" or "mixed".
std::string readbackText(int state);

}  // namespace cmdstate
