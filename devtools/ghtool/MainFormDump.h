#pragma once
// The main window's dumps of ghtool mainform, for the other commands that
// show a main window (app-run's print steps).

#include <string>

class GcComponent;
class TMainForm;

namespace ghtool {

// The component tree, with the four tool-window hosts and the news feed
// after the panels; bounds with each row when asked.
void printMainFormTree(const TMainForm& form, bool bounds);
void printMainFormMembers(TMainForm& form);
// The tool bars' buttons, track bar and combo box as ghtool mainform's
// "buttons" dump prints them.
void printMainFormButtons(const TMainForm& form);
void printMainFormConfig();
// The whole menu ("" ) or one item with what lies below it, by the item's
// name; false when no item has the name.
bool printMainFormMenu(const TMainForm& form, const std::string& name);
// The main window's component member of that name (the names of the
// mainform dump); null when none.
GcComponent* mainFormMember(const TMainForm& form, const std::string& name);
// The member name of a component, "?" when it is none of them.
std::string mainFormMemberName(const TMainForm& form, const GcComponent* component);

}  // namespace ghtool
