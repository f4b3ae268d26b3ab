#pragma once

#include <juce_core/juce_core.h>

namespace render
{
/** Gives a finished 32-bit float WAV file the format chunk that readers expect of a format
    other than integer PCM: the 18-byte chunk with its (empty) extension, and the "fact" chunk
    with the number of frames. It takes the room from the padding that the writer reserves at
    the start of the file, so the audio does not move. A file without that padding (one too
    large for a plain RIFF header) already has the extensible format and is left alone.
    Returns false when the file could not be read or written.
*/
bool completeFloatWavHeader (const juce::File& file);
} // namespace render
