#pragma once

#include "output_format.h"

namespace render
{
/** An Ogg Opus writer through libopusenc, at 48 kHz and a target bit rate, with the metadata's
    TITLE, COMMENT and ENCODER as Opus comments. The stream's pre-skip and its last granule
    position give the exact length: the file decodes gapless. Its serial number comes from the
    metadata, so that the same render gives the same bytes. The samples are full-scale 32-bit
    integers, as JUCE's writers of integer formats take them.

    Null (and error set) when libopusenc refuses the settings; otherwise the writer owns the stream.
*/
std::unique_ptr<juce::AudioFormatWriter> createOpusWriter (juce::OutputStream*,
                                                           const Encoding&,
                                                           const juce::StringPairArray& metadata,
                                                           juce::String& error);
} // namespace render
