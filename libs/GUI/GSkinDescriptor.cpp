/*
 * Forwards to the XML base class; a string literal is taken as document text, not as a path.
 */
#include "GSkinDescriptor.h"

GSkinDescriptor::GSkinDescriptor(const GString& path) : PathAccessXmlDoc(path) {}

GSkinDescriptor::GSkinDescriptor(const char* text) : PathAccessXmlDoc(text) {}

GSkinDescriptor::~GSkinDescriptor() = default;
