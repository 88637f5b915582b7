#pragma once
// ToolModeSrv: the registry of all tools. It makes one of every tool when the
// core creates its services, keeps them by id for the whole run, knows the
// current tool and the one that overrides it for a while (the hand tool while
// the space bar is held), and tells the old and the new tool of a switch.

#include <cstdint>
#include <vector>

#include "GContainers.h"
#include "ToolMode.h"

using ToolModeMap = GPtrOwnerMap<ToolModeID, ToolMode>;

class ToolModeSrv {
public:
    // One row of the registry: a tool's id and how it is made.
    struct Factory {
        ToolModeID id;
        ToolMode* (*make)();
    };
    // The twenty tools in the order the service makes them.
    static const std::vector<Factory>& standardTools();

    // Makes the tools of the table in its order (tests pass their own). A
    // tool that cannot be made (no memory, a brush library too short) throws
    // on to the caller; the tools made before it are deleted.
    explicit ToolModeSrv(const std::vector<Factory>& tools = standardTools());
    // Deletes the tools in ascending id order.
    virtual ~ToolModeSrv();
    ToolModeSrv(const ToolModeSrv&) = delete;
    ToolModeSrv& operator=(const ToolModeSrv&) = delete;

    // The override when asked withOverride and one is set; else the current
    // tool (null before the first setCurrent). The picture window asks with
    // the override for its pointer and key events, everybody else without.
    ToolMode* current(bool withOverride) const;
    ToolMode* previous() const { return m_previous; }
    // Null for an id that names no tool.
    ToolMode* toolMode(ToolModeID id) const;
    // Makes the tool current (also when it already is). With a picture
    // window active, the tool current before is deactivated and the new one
    // activated with that window; without one no tool is told. An id that
    // names no tool changes nothing.
    void setCurrent(ToolModeID id);
    // The tool of the id is a selection tool; false for an unknown id.
    bool isSelectionTool(ToolModeID id) const;

    ToolMode* overrideTool() const { return m_override; }
    // Neither sets nor clears tell any tool; an unknown id changes nothing.
    void setOverride(ToolModeID id);
    void clearOverride() { m_override = nullptr; }

    const ToolModeMap& tools() const { return m_tools; }

private:
    ToolMode* m_current = nullptr;
    ToolMode* m_previous = nullptr;
    ToolMode* m_override = nullptr;
    ToolModeMap m_tools;
};
