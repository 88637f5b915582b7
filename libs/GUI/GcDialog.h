#pragma once
// Dialog templates: an XML document, kept as a raw-data resource, that
// describes a tree of components (a root "Dialog" container with its
// caption and layout, nested "Component" elements and panels), and
// GcDialog, the container built from one. The dialog keeps every named
// component of the template and binds them to the members of the code that
// uses it, so a page written in code reaches its controls by name.
//
// The text is 8-bit: it reaches TinyXML and the components byte for byte.
// Templates we write are UTF-8; one that declares "iso-8859-1" loads
// unchanged and its non-ASCII bytes display through the text layer's CP1252
// fallback.

#include <exception>

#include <tinyxml.h>

#include "GContainers.h"
#include "GString.h"
#include "GcContainer.h"

// A template that does not parse, or a dialog that cannot be built or bound.
class ExGcDialogTemplateError : public std::exception {
public:
    const char* what() const noexcept override { return "ExGcDialogTemplateError"; }
};

// The parsed template. Its encoding follows the XML declaration (UTF-8
// without one); a text that does not parse shows the debug message "Error
// while parsing dialog template." and throws ExGcDialogTemplateError.
class GcDialogTemplate : public TiXmlDocument {
public:
    explicit GcDialogTemplate(const char* text);
    ~GcDialogTemplate() override;
};

// One member a dialog binds: the address of a pointer typed as a component
// class, and the binder that stores a component there when it is of that
// class (false, storing nothing, when it is not).
struct GDlgMember {
    void* member = nullptr;
    bool (*bind)(void* member, GcComponent* component) = nullptr;
};
// The members to bind, by component name.
using GDlgCompPtrPtrMap = GMap<GString, GDlgMember>;

class GcDialog : public GcContainer {
public:
    // Builds the dialog from the raw-data resource of that name in the
    // program's module; throws ExGcDialogTemplateError when there is none or
    // it does not load. The components made before a failure are freed with
    // the partly built dialog.
    GcDialog(GcContainer* owner, const char* resourceName);
    ~GcDialog() override;

    bool canLoadFromXml(const TiXmlElement*) override { return true; }

    // Registers a member for bindComponents: the component of that name is
    // stored into it when it is a T (or derived from one).
    template <class T>
    void registerMember(const GString& name, T*& member)
    {
        memberMap[name] = GDlgMember{&member, &bindAs<T>};
    }
    // Binds the registered members in ascending name order. At the first
    // name the template lacks, or whose component is not of the member's
    // class, shows "[GcDialog] Component missed: " with the name and answers
    // false; the members after it stay unbound.
    bool bindComponents();

    // Every named component of the template.
    const GDlgCompPtrMap& getComponentMap() const { return componentMap; }

protected:
    // Parses the text and reads its "Dialog" element into this container,
    // with layout off while the tree is built and on again after a success.
    // False when the text does not parse, has no "Dialog" element or a
    // component fails to load (layout then stays off).
    bool loadTemplate(const char* text);

    GDlgCompPtrPtrMap memberMap;
    GDlgCompPtrMap componentMap;

private:
    template <class T>
    static bool bindAs(void* member, GcComponent* component)
    {
        T* typed = dynamic_cast<T*>(component);
        if (!typed)
            return false;
        *static_cast<T**>(member) = typed;
        return true;
    }
};
