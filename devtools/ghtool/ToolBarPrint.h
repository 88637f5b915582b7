#pragma once
// The tool parameter bar as the tool-bar command and app-run print it, and
// the user's actions on its components (a click, a combo choice, a typed
// value), by the component's place in the shown panel's bar list.

#include <string>

class ToolParamsTb;

namespace ghtool {

// "bar tool=ID name=NAME", one "item I CLASS x= y= w= h= visible= enabled=
// down= hint= text=" line per bar component, then the "ok" and "cancel"
// lines.
void printToolBar(const ToolParamsTb& bar);
// False when the bar has no component I of the needed kind.
bool pressBarItem(ToolParamsTb& bar, int index);
bool chooseBarItem(ToolParamsTb& bar, int index, int item);
bool editBarItem(ToolParamsTb& bar, int index, const std::string& text);

}  // namespace ghtool
