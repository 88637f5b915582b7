#pragma once
// The image browser window in its first form: an empty skinned window that
// writes down what it is asked, so that the commands that open and drive it
// can be followed before it shows any files.

#include <string>
#include <vector>

#include "GFileName.h"
#include "SkinFormKinds.h"

class TImageBrowser : public ResizeSkinForm {
    VCL_CLASS(TImageBrowser, ResizeSkinForm)

public:
    explicit TImageBrowser(TComponent* owner);

    void setFolder(const GFileName& folder);
    void UpdateItemClick(TObject* sender);
    void SearchButtonClick(TObject* sender);

    // One line a call: "setFolder PATH", "UpdateItemClick", "SearchButtonClick".
    std::vector<std::string> calls;
};

// The one image browser, made on first use; none before.
extern TImageBrowser* theImageBrowser;
