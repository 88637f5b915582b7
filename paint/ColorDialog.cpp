/*
 * Defines the custom colour start-up call, which changes no state.
 */
#include "ColorDialog.h"

void initCustomColors() {}
