#pragma once
// The main window's side of its effect panel: what the panel asks of the
// main window (EffectPanelHost) and the panel made and installed as the
// effect refresh listener.

class EffectPanelHost;
class TEffectParameterDlg;
class TMainForm;

// A new host over the main window (the caller owns it).
EffectPanelHost* newMainEffectPanelHost(TMainForm* form);
