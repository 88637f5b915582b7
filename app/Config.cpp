/*
 * Defines the one settings object, whose constructor sets three window colours.
 */
#include "Config.h"

Config theConfig;

Config::Config()
    : formColor(0xEEECEB), surroundColor(0x777777), framePanelColor(0xD3CFCD)
{
}
