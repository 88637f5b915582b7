#pragma once
// The self-drawn controls that panels and dialogs place by class name:
// THistogram, TDirectionControl, THiLoBar, TGradientBar, TCallbackPreview
// and TCurveEdit.

class TComponent;
class TControl;

// A new control of that class owned by owner, or null for another name.
TControl* createPanelControl(const char* className, TComponent* owner);
