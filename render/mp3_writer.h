#pragma once

#include "output_format.h"

namespace render
{
/** An MP3 writer through LAME: VBR at a quality, or a constant bit rate; an ID3v2 tag with the
    metadata's TITLE, COMMENT and ENCODER (as TIT2, COMM and TSSE) before the audio, and a LAME
    tag that gives players the encoder's delay and padding, so that the file plays gapless and
    decodes to exactly the samples written. The samples are full-scale 32-bit integers, as
    JUCE's writers of integer formats take them.

    Null (and error set) when LAME refuses the settings; otherwise the writer owns the stream.
*/
std::unique_ptr<juce::AudioFormatWriter> createMp3Writer (juce::OutputStream*,
                                                          double sampleRate,
                                                          const Encoding&,
                                                          const juce::StringPairArray& metadata,
                                                          juce::String& error);
} // namespace render
