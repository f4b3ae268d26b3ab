#pragma once

#include <juce_graphics/juce_graphics.h>

/** The app's window icon: a left and a right sine, a little apart, on the window's dark colour. */
juce::Image appIcon();
