#include "EffectParameterDlg.h"

TEffectParameterDlg::TEffectParameterDlg(GcContainer* owner) : GcContainer(owner, nullptr) {}

TEffectParameterDlg::~TEffectParameterDlg() = default;
