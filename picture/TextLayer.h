#pragma once
// What the picture model needs of the text layer, which the tools folder
// implements: a GH::Object of layer type 100 whose text is a list of
// TextTag nodes (one a character). The picture keeps only whole lists: it
// copies, frees and hands them to a layer, and never looks inside a node.

#include "Layer.h"

// A node of a text layer's character list; defined by the tools folder.
struct TextTag;

namespace GH {

class TextLayer : public Object {
public:
    using Object::Object;
    uint8_t typeId() const override { return kTextObjectType; }
    // Frees the current list, installs a deep copy of the given one, resets
    // the text cursor and lays the text out again.
    virtual void setTags(const TextTag* tags) = 0;
};

}  // namespace GH

// Deep copies and frees of tag lists, implemented by the tools folder.
class TextTagLists {
public:
    virtual ~TextTagLists() = default;
    // A deep copy (attribute records included), or none when a node cannot
    // be copied (what was copied so far is freed).
    virtual TextTag* copy(const TextTag* list) = 0;
    // Deletes every node with its attribute record.
    virtual void free(TextTag* list) = 0;
};
// Installs the list service (not owned; null for none) and returns the
// previous one.
TextTagLists* setTextTagLists(TextTagLists* lists);
// Through the installed service; none without one or for none.
TextTag* copyTextTags(const TextTag* list);
// Through the installed service; nothing for none.
void freeTextTags(TextTag* list);
