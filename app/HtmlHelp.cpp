#include "HtmlHelp.h"

GHtmlHelp::GHtmlHelp() = default;

GHtmlHelp::~GHtmlHelp() = default;

bool GHtmlHelp::showTopic(HWND, const GString&)
{
    return false;
}
