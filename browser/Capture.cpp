/*
 * Counts hot-key presses; stopping changes nothing, since nothing is armed.
 */
#include "Capture.h"

CaptureClass::CaptureClass() = default;

CaptureClass::~CaptureClass() = default;

void CaptureClass::stop() {}

void CaptureClass::onHotKey() { ++m_hotKeys; }
