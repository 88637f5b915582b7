#pragma once
// The hooks through which the toolkit reaches what lives above it: the core
// and the skin service fill them when they are made, tests fill them with
// doubles. An empty hook answers null.

class GIniFile;
class GSkin;
class LoaderSrv;
class GString;
class TWinControl;

struct GcEnv {
    // The core's hidden window, on which components park the VCL controls
    // they wrap until they are placed on a window of their own.
    TWinControl* (*hostWindow)() = nullptr;
    // The skin service's skins: the one the components draw with, the one
    // of the tutorial pages, and a skin by the name a dialog template gives.
    GSkin* (*controlsSkin)() = nullptr;
    GSkin* (*tutorSkin)() = nullptr;
    GSkin* (*skinByName)(const GString& name) = nullptr;
    // The configuration's form background colour (a TColor value) and the
    // loader service that image components read their files through.
    int (*formColor)() = nullptr;
    LoaderSrv* (*loader)() = nullptr;
    // The program's settings file, a new object the caller deletes, and the
    // program title with maker and version (the skinned message dialog
    // keeps its remembered answers in the one and takes the other as its
    // caption).
    GIniFile* (*programIni)() = nullptr;
    GString (*programTitle)() = nullptr;
};

// The program's one table of hooks.
GcEnv& gcEnv();

// The host window through its hook; null without one.
TWinControl* gcHostWindow();

// The form colour through its hook; the system's button face without one.
int gcFormColor();

// The settings file through its hook (the caller deletes it); null without one.
GIniFile* gcOpenProgramIni();

// The program title through its hook; empty without one.
GString gcProgramTitle();
