/*
 * Builds the hidden console window and appends numbered lines to its memo. The registration and
 * the constructor use the same class id, TCONSOLE, and the memo carries the name under which the
 * Out member is published.
 */
#include "Console.h"

#include <cstdio>
#include <string>

TConsole* theConsole = nullptr;

namespace {

void buildConsole(TCustomForm* form)
{
    form->SetCaption("Console");
    form->SetBorderStyle(bsToolWindow);
    form->SetFormStyle(fsStayOnTop);
    form->SetVisible(false);
    form->SetLeft(5);
    form->SetTop(801);
    form->SetClientWidth(601);
    form->SetClientHeight(153);

    auto* out = new TMemo(form);
    out->SetName("Out");
    out->SetParent(form);
    out->SetAlign(alClient);
    out->SetReadOnly(true);
    out->GetFont()->SetName("MS Sans Serif");
    // A negative height is the characters' height without the leading: 11 pixels.
    out->GetFont()->SetHeight(-11);
}

const TFormBuilderRegistration registration("TCONSOLE", buildConsole, &TConsole::methods());

}  // namespace

TConsole::TConsole(TComponent* owner) : TForm(owner, "TCONSOLE") {}

const TMethodTable& TConsole::methods()
{
    static const TMethodTable table;
    return table;
}

void TConsole::writeLine(const char* text)
{
    char number[16];
    std::snprintf(number, sizeof(number), "[%04x] ", unsigned(lineNumber));
    ++lineNumber;
    std::string line(number);
    // A null text still uses up a number and adds a line holding only that.
    if (text)
        line += text;
    Out->GetLines()->Add(line.c_str());
}

void TConsole::writeLine(const GString& text)
{
    writeLine(text.c_str());
}
