/*
 * Joins the source position and the message into one text, such as "a.cpp (12)", a blank line and
 * the message, and passes it to plat::showMessage.
 */
#include "GDebug.h"

#include <string>

#include "GString.h"
#include "PlatMessage.h"

void showSourceMessage(const GString& message, const char* sourceFile, int line, const char* caption)
{
    // A std::string must not be built from a null pointer.
    std::string text = sourceFile ? sourceFile : "";
    text += " (";
    text += std::to_string(line);
    text += ")\n\n";
    text.append(message.data(), static_cast<size_t>(message.length()));
    plat::showMessage(text, caption ? caption : "", plat::MessageIcon::None);
}

void debugMessage(const GString& message, const char* sourceFile, int line)
{
    showSourceMessage(message, sourceFile, line, "Debug message");
}
