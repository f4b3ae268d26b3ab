#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What a restore accepts of a saved state block: hosts hand the plug-in blocks saved by any
    version, damaged ones too, and a restore must neither crash nor hang on one, nor turn a
    damaged value into the loudest level.
*/
namespace saved_state
{
/** False for a block whose text JUCE's XML reader should not be given: anything but printable
    ASCII without entities, comments or declarations other than the one at the start, or more
    than 256 tags (Kestrova's own blocks hold six).
*/
bool isSafeToParse (const void* data, int sizeInBytes);

/** The parameter entries of a saved state, the last one for each parameter as JUCE would read
    it, and nothing else: whatever else a damaged block holds does not travel on into later
    saves. A saved value that holds no number keeps the parameter's present value.
*/
juce::ValueTree restoredState (const juce::XmlElement& saved, juce::AudioProcessorValueTreeState& parameters);
} // namespace saved_state
