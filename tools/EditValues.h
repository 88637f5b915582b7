#pragma once
// Reading a whole number the user typed into an edit box.

class TCustomEdit;

// Reads the edit's text as an integer ("", "-" and "-0" count as 0). A value
// below minimum or above maximum becomes that bound, text that is no integer
// becomes fallback; either is written back into the edit with its modified
// flag set. Hands out the value; returns the edit's modified flag.
bool readClampedInt(TCustomEdit* edit, int minimum, int maximum, int fallback, int& value);
