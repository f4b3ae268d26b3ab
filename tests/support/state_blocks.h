#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** Saved state blocks for the tests: the fixture files, hand-made envelopes and the values a
    block holds.
*/
namespace state_blocks
{
/** The four parameter values, in the order the host lists them. */
struct Values
{
    float preset, baseFreq, binauralFreq, levelDb;

    static constexpr std::array<const char*, 4> ids { "preset", "baseFreq", "binauralFreq", "levelDb" };

    float operator[] (size_t index) const
    {
        const std::array<float, 4> all { preset, baseFreq, binauralFreq, levelDb };
        return all[index];
    }
};

inline constexpr Values defaults { 0.0f, 200.0f, 20.0f, -24.0f };

/** A block saved by an earlier build, from tests/fixtures. */
inline juce::MemoryBlock fixture (const char* fileName)
{
    juce::MemoryBlock block;
    juce::File (KESTROVA_FIXTURES_DIR).getChildFile (fileName).loadFileAsData (block);
    return block;
}

/** A block in the binary XML envelope around the given text, with the length field the
    writer would put there unless another one is given.
*/
inline juce::MemoryBlock envelope (const juce::String& text, juce::int64 lengthField = -1)
{
    const auto length = static_cast<juce::uint32> (lengthField < 0 ? (juce::int64) text.getNumBytesAsUTF8() : lengthField);

    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (length));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** A document as Kestrova writes it, holding the given values. */
inline juce::String document (const Values& values)
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>";

    for (size_t i = 0; i < Values::ids.size(); ++i)
        text << "<PARAM id=\"" << Values::ids[i] << "\" value=\"" << juce::String (values[i]) << "\"/>";

    return text + "</PARAMETERS>";
}
} // namespace state_blocks
