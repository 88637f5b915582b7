#pragma once
// The upgrade offer at program start (kind 1) and exit (kind 2). There is no
// offer program yet, so no start is chosen for one.

// Whether the offer program was started: never, so far.
bool maybeStartUpgradeOffer(int kind);
