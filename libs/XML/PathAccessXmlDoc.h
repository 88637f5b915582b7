#pragma once
// PathAccessXmlDoc: an XML document (skins, dialog templates, tutorial pages)
// read by short paths: element names joined by ':', the last step optionally
// followed by '.' and an attribute name, as in "skin:window.width".
//
// Resolving: each step but the last moves to the first child node whose value
// is the step (case matters). The last step names a child too: without an
// attribute its value is the value of that child's own first child (an
// element's text, or the name of its first child element); a child with no
// children does not resolve. With an attribute the child must be an element
// holding that attribute.

#include <exception>

#include <tinyxml.h>

#include "GString.h"

// Thrown by the constructors when the document does not load.
class ExPathAccessXmlDoc : public std::exception {
public:
    const char* what() const noexcept override { return "ExPathAccessXmlDoc"; }
};

class PathAccessXmlDoc : public TiXmlDocument {
public:
    // Loads the XML file at path. A document that does not load shows the
    // parser's description with its line and column in the debug message box
    // and throws ExPathAccessXmlDoc.
    explicit PathAccessXmlDoc(const GString& path);
    // Parses XML text held in memory; failure as above.
    explicit PathAccessXmlDoc(const char* text);
    ~PathAccessXmlDoc() override;

    // Reading never throws: a path that does not resolve gives the default and false.
    bool getValue(const GString& path, GString& value, const GString& defaultValue) const;
    GString getString(const GString& path, const GString& defaultValue) const;
    // The number the value starts with (text that is no number gives 0).
    bool getInt(const GString& path, int& value, int defaultValue) const;
    int getInt(const GString& path, int defaultValue) const;
    // True exactly for "true" in any case.
    bool getBool(const GString& path, bool& value, bool defaultValue) const;
    bool getBool(const GString& path, bool defaultValue) const;

private:
    const char* resolve(const GString& path) const;
    [[noreturn]] void fail(int sourceLine) const;
};
