/*
 * Decodes the embedded PNG through JUCE's image cache, which spares repeated decoding.
 */
#include "app_icon.h"

#include "app_icon_data.h"

juce::Image appIcon()
{
    return juce::ImageCache::getFromMemory (app_icon_data::kestrova64_png, app_icon_data::kestrova64_pngSize);
}
