#pragma once
// frame-panel's recording tool and input steps: a tool that prints every call
// a picture window makes of it, and the steps that feed the platform's input
// path, pop the window's menus up and drop data on it.

#include <memory>
#include <string>
#include <vector>

class TPicFrame;

namespace ghtool {

// The core with the recording tool current (and the hand and the
// deformation tool beside it) and the skins the picture windows take while
// it lives.
class FrameToolRig {
public:
    // FLAGS: a comma list of threshold, capture, autoscroll, space and
    // spray=S; "none" for none.
    static std::unique_ptr<FrameToolRig> make(const std::string& flags, std::string& error);
    ~FrameToolRig();

private:
    FrameToolRig();
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

// Runs an input step on the window; known turns false for a verb that is no
// input step. An empty text when it went well, else why not.
std::string runFrameInputStep(TPicFrame* frame, const std::vector<std::string>& words, bool& known);

// " override=ID|none layer=N" of the window.
std::string frameInputState(const TPicFrame* frame);

}  // namespace ghtool
