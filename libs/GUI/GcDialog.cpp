#include "GcDialog.h"

#include <cstring>
#include <memory>
#include <vector>

#include "BorderLayout.h"
#include "FlowLayout.h"
#include "GDebug.h"
#include "GModule.h"
#include "GcButton.h"
#include "GcCheckBox.h"
#include "GcComboBox.h"
#include "GcEdit.h"
#include "GcPanel.h"
#include "GcSimple.h"
#include "GcTextBlock.h"
#include "GcTextLink.h"
#include "GcTrackBar.h"
#include "PlatResource.h"

namespace {

// The component classes a template can name.
struct TemplateClass {
    const char* name;
    GcComponent* (*make)(GcContainer* owner);
};

const TemplateClass kTemplateClasses[] = {
    {"TextBlock", [](GcContainer* o) -> GcComponent* { return new GcTextBlock(o); }},
    {"TextLink", [](GcContainer* o) -> GcComponent* { return new GcTextLink(o); }},
    {"Image", [](GcContainer* o) -> GcComponent* { return new GcImage(o, nullptr); }},
    {"Button", [](GcContainer* o) -> GcComponent* { return new GcButton(o); }},
    {"Panel", [](GcContainer* o) -> GcComponent* { return new GcPanel(o, nullptr); }},
    {"TrackBar", [](GcContainer* o) -> GcComponent* { return new GcTrackBar(o); }},
    {"NumEdit", [](GcContainer* o) -> GcComponent* { return new GcNumEdit(o); }},
    {"CheckBox", [](GcContainer* o) -> GcComponent* { return new GcCheckBox(o); }},
    {"ComboBox", [](GcContainer* o) -> GcComponent* { return new GcComboBox(o); }},
};

GcComponent* createTemplateComponent(const GString& className, GcContainer* owner)
{
    for (const TemplateClass& c : kTemplateClasses)
        if (className == c.name)
            return c.make(owner);
    return nullptr;
}

const TiXmlElement* firstChildElementNamed(const TiXmlElement* parent, const char* name)
{
    // Only the first child node of that name counts, and only when it is an
    // element (a comment or text of that value hides a later element).
    const TiXmlNode* node = parent->FirstChild(name);
    return node ? node->ToElement() : nullptr;
}

}  // namespace

// --- the container reader --------------------------------------------------

bool GcContainer::loadFromXml(const TiXmlElement* element, GDlgCompPtrMap& names)
{
    if (!GcComponent::loadFromXml(element, names))
        return false;
    const char* adaption = element->Attribute("sizeadaption");
    if (adaption && GString(adaption) == "fixed") {
        // The template size becomes what the container reports to its
        // parent's layout, whatever its children would need.
        setSizeFixed(true);
        GcComponent::setPreferredSize(GSize(getWidth(), getHeight()));
    }
    if (const TiXmlElement* layout = firstChildElementNamed(element, "Layout")) {
        if (const char* layoutClass = layout->Attribute("class")) {
            const GString value(layoutClass);
            GLayoutManager* manager = nullptr;
            if (value == "BorderLayout")
                manager = new BorderLayout;
            else if (value == "FlowLayout")
                manager = new FlowLayout(false, 0, 0, 0, 0);
            else
                GH_DEBUG_MESSAGE("[GcDialog] Unknown container layout: " + value);
            if (manager) {
                manager->loadFromXml(layout);
                setLayout(manager);
            }
        }
    }
    // The first "Component" and every element after it, whatever its name.
    for (const TiXmlElement* child = firstChildElementNamed(element, "Component"); child;
         child = child->NextSiblingElement()) {
        const char* childClass = child->Attribute("class");
        const GString className(childClass ? childClass : "");
        GcComponent* component = createTemplateComponent(className, this);
        if (!component) {
            GH_DEBUG_MESSAGE("[GcDialog] Unknown component: " + className);
            continue;
        }
        // A failed component stays owned by this container and is freed with it.
        if (!component->loadFromXml(child, names))
            return false;
        add(component);
    }
    return true;
}

// --- the template document -------------------------------------------------

GcDialogTemplate::GcDialogTemplate(const char* text)
{
    // TIXML_ENCODING_UNKNOWN lets the declaration choose: "iso-8859-1"
    // reads byte by byte, so a Latin-1 letter cannot swallow the quote
    // after it as the tail of a UTF-8 sequence would.
    Parse(text ? text : "", nullptr, TIXML_ENCODING_UNKNOWN);
    if (Error()) {
        GH_DEBUG_MESSAGE("Error while parsing dialog template.");
        throw ExGcDialogTemplateError();
    }
}

GcDialogTemplate::~GcDialogTemplate() = default;

// --- the dialog --------------------------------------------------------------

GcDialog::GcDialog(GcContainer* owner, const char* resourceName) : GcContainer(owner, nullptr)
{
    const plat::ResourceEntry* entry =
        resourceName ? plat::findResource(getAppInstance(), plat::ResourceKind::RawData, resourceName) : nullptr;
    if (!entry || (!entry->data && entry->size > 0))
        throw ExGcDialogTemplateError();
    // A resource is not terminated and may end right where the next one
    // begins: the parser sees a terminated copy of exactly its bytes.
    std::vector<char> text(entry->size + 1, '\0');
    if (entry->size > 0)
        std::memcpy(text.data(), entry->data, entry->size);
    if (!loadTemplate(text.data()))
        throw ExGcDialogTemplateError();
}

GcDialog::~GcDialog() = default;

bool GcDialog::loadTemplate(const char* text)
{
    std::unique_ptr<GcDialogTemplate> document;
    try {
        document = std::make_unique<GcDialogTemplate>(text);
    } catch (const ExGcDialogTemplateError&) {
        return false;
    }
    const TiXmlNode* root = document->FirstChild("Dialog");
    const TiXmlElement* dialog = root ? root->ToElement() : nullptr;
    if (!dialog)
        return false;
    setLayoutEnabled(false);
    if (!loadFromXml(dialog, componentMap))
        return false;
    setLayoutEnabled(true);
    return true;
}

bool GcDialog::bindComponents()
{
    for (const auto& [name, member] : memberMap) {
        const auto found = componentMap.find(name);
        // A component of another class than the member's is as good as
        // missing: the page would get a wrongly typed pointer.
        if (found == componentMap.end() || !member.bind(member.member, found->second)) {
            GH_DEBUG_MESSAGE("[GcDialog] Component missed: " + name);
            return false;
        }
    }
    return true;
}
