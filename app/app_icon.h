#pragma once

#include <juce_graphics/juce_graphics.h>

/** The app's window icon: the desktop icon of packaging/icons at 64 pixels. */
juce::Image appIcon();
