#pragma once
// The debug message box: programming errors found by the library, shown with
// their source position. The box goes through the platform's message sink.

class GString;

// Text: the source file, " (", the line, ")\n\n", then the message.
void showSourceMessage(const GString& message, const char* sourceFile, int line, const char* caption);
// showSourceMessage with the caption "Debug message".
void debugMessage(const GString& message, const char* sourceFile, int line);

#define GH_DEBUG_MESSAGE(message) debugMessage((message), __FILE__, __LINE__)
