/*
 * Each request appends one line to calls, in the order received; only setFolder's line carries its
 * argument, the path.
 */
#include "ImageBrowser.h"

TImageBrowser* theImageBrowser = nullptr;

TImageBrowser::TImageBrowser(TComponent* owner) : ResizeSkinForm(owner) {}

void TImageBrowser::setFolder(const GFileName& folder) { calls.push_back("setFolder " + std::string(folder.c_str())); }

void TImageBrowser::UpdateItemClick(TObject*) { calls.push_back("UpdateItemClick"); }

void TImageBrowser::SearchButtonClick(TObject*) { calls.push_back("SearchButtonClick"); }
