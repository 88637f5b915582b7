#pragma once
// The diagnostic console: a stay-on-top tool window with one read-only memo
// that collects numbered lines. The program creates it hidden and never
// shows it; the lines arrive whether it is visible or not.

#include "GString.h"
#include "PictureInterfaces.h"
#include "VclApplication.h"
#include "VclStdCtrls.h"

class TConsole : public TForm, public DiagnosticConsole {
    VCL_CLASS(TConsole, TForm)

public:
    TMemo* Out = Published<TMemo>(this, "Out");

    explicit TConsole(TComponent* owner);

    // Appends "[NNNN] " and the text as one line of Out; NNNN is the running
    // line number in lower-case hex, at least four digits.
    void writeLine(const GString& text) override;
    void writeLine(const char* text);

    // The number the next line gets.
    int lineNumber = 0;
    // Carried for the form's owner; the console itself does not read it.
    int spare = 0;

    static const TMethodTable& methods();
};

// The program's console; none until the start makes it.
extern TConsole* theConsole;
