#pragma once
// The description of a skin: an XML document of several top-level sections
// that names rectangles of the skin image and a few numbers.
//
//     <General><SkinImage>Main.jpg</SkinImage></General>
//     <IntValues><Gap>3</Gap></IntValues>
//     <Snippets><Icon>(0,0,16,16)</Icon></Snippets>
//     <ButtonPhases><Close>(w,h):(x,y)(x,y)...</Close></ButtonPhases>   one to five positions
//     <BorderPhases><Top>(w,h):(x,y)(x,y)</Top></BorderPhases>          one or two positions
//
// plus, for window frames, metrics as attributes ("BorderSize.Left",
// "TitleBar:Caption:Font.Color", ...). Values are read by the paths of
// PathAccessXmlDoc.

#include "PathAccessXmlDoc.h"

class GSkinDescriptor : public PathAccessXmlDoc {
public:
    // Loads and parses the file. A document that does not parse shows the
    // parser's error, line and column in the debug message box and throws
    // ExPathAccessXmlDoc.
    explicit GSkinDescriptor(const GString& path);
    // Parses the zero-terminated text; failure as above.
    explicit GSkinDescriptor(const char* text);
    ~GSkinDescriptor() override;
};
