#pragma once
// The clipboard shared with the other programs on the X display: started by
// the desktop when it is shown on X (headless the clipboard stays in the
// process). What the process puts on the clipboard goes out as
//   - a registered format under its own name as the target
//     ("Glimmerhaus Layer 1.0"), the bytes as they are;
//   - CF_DIB (and CF_BITMAP, as its packed DIB) as "image/png" and "image/bmp";
//   - CF_TEXT as "UTF8_STRING" and "text/plain;charset=utf-8";
// and another program's data comes in as the registered format of a target
// with a registered name, CF_DIB from "image/png", else "image/bmp", else
// "image/jpeg" (CF_BITMAP made from it), and CF_TEXT from "UTF8_STRING",
// "text/plain;charset=utf-8" or "STRING" (Latin-1). The program serves the
// selection until another client takes it and hands it to a clipboard
// manager when it empties its clipboard or ends.

namespace plat {

// Installs the shared clipboard once; false (the clipboard stays in the
// process) when the X display cannot be opened.
bool startX11Clipboard();

}  // namespace plat
