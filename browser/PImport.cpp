/*
 * Inert so far: acquire reports false and the message handlers leave messages unchanged.
 */
#include "PImport.h"

PImport::PImport() = default;

PImport::~PImport() = default;

void PImport::selectSource() {}

bool PImport::acquire()
{
    return false;
}

void PImport::processEvent(const TMessage&) {}

void PImport::receiveImage(TMessage&) {}
