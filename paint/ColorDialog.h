#pragma once
// The colour dialog's shared state. So far only the start-up call the main
// window makes once; the custom colours come with the dialog.

void initCustomColors();
