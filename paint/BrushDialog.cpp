/*
 * Constructs and destroys the brush window, leaving the work to TForm.
 */
#include "BrushDialog.h"

TBrushDialog::TBrushDialog(TComponent* owner) : TForm(owner) {}

TBrushDialog::~TBrushDialog() = default;
