/*
 * Routes tag list copies and frees through one installed service, so a list must be freed while a
 * matching service is installed.
 */
#include "TextLayer.h"

namespace {

TextTagLists* g_textTagLists = nullptr;

}  // namespace

TextTagLists* setTextTagLists(TextTagLists* lists)
{
    TextTagLists* old = g_textTagLists;
    g_textTagLists = lists;
    return old;
}

TextTag* copyTextTags(const TextTag* list)
{
    return list && g_textTagLists ? g_textTagLists->copy(list) : nullptr;
}

void freeTextTags(TextTag* list)
{
    if (list && g_textTagLists)
        g_textTagLists->free(list);
}
