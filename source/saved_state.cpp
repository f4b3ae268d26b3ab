#include "saved_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

namespace saved_state
{
namespace
{
// JUCE's XML reader, which getXmlFromBinary uses, recurses once per nested element, and some
// damaged texts make it read past their end (broken UTF-8, an entity cut short) or loop forever
// (a processing instruction followed by text inside an element). It only gets text of the kind
// Kestrova writes: printable ASCII without entities, comments or declarations other than the XML
// declaration at the start, and at most 256 tags (Kestrova's own blocks hold six).
constexpr std::ptrdiff_t maxTagsInState = 256;

bool isPlainText (std::string_view text)
{
    const auto isPlainCharacter = [] (char c)
    { return c >= 0x20 && c <= 0x7e && c != '&'; };

    return std::all_of (text.begin(), text.end(), isPlainCharacter)
           && std::count (text.begin(), text.end(), '<') <= maxTagsInState
           && text.find ("<!") == std::string_view::npos
           && text.find ("<?", 1) == std::string_view::npos;
}

/** The number a saved value holds: a finite decimal number, optionally signed and surrounded by
    spaces, as JUCE's XML writer stores values. Anything else ("abc", "", "inf", "1e999", "nan",
    "5 dB") holds none.
*/
std::optional<double> savedNumber (const juce::String& text)
{
    auto digits = text.trim().toStdString();

    if (! digits.empty() && digits.front() == '+' && digits.find ('-') != 1)
        digits.erase (0, 1);

    double value = 0.0;
    const auto* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars (digits.data(), end, value);

    if (error != std::errc() || stop != end || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

/** The entry a restore reads for one parameter: its ID and, when saved, its value as a number.
    A saved value that holds no number keeps the parameter's present value: read as JUCE reads
    it, "abc" or "inf" would restore the level at full scale, the loudest the plug-in plays.
*/
juce::ValueTree restoredEntry (const juce::XmlElement& saved, float presentValue)
{
    juce::ValueTree entry ("PARAM", { { "id", saved.getStringAttribute ("id") } });

    if (saved.hasAttribute ("value"))
        entry.setProperty ("value", savedNumber (saved.getStringAttribute ("value")).value_or (presentValue), nullptr);

    return entry;
}
} // namespace

bool isSafeToParse (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return true;

    const auto* text = static_cast<const char*> (data) + 8;
    const auto length = juce::jmin (sizeInBytes - 8, static_cast<int> (juce::ByteOrder::littleEndianInt (text - 4)));
    const auto* end = std::find (text, text + juce::jmax (0, length), '\0');
    return isPlainText ({ text, static_cast<size_t> (end - text) });
}

juce::ValueTree restoredState (const juce::XmlElement& saved, juce::AudioProcessorValueTreeState& parameters)
{
    std::map<juce::String, const juce::XmlElement*> lastEntries;

    for (const auto* child : saved.getChildIterator())
        if (child->getTagName() == "PARAM" && parameters.getParameter (child->getStringAttribute ("id")) != nullptr)
            lastEntries[child->getStringAttribute ("id")] = child;

    juce::ValueTree state (parameters.state.getType());

    for (const auto* child : saved.getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");
        const auto last = lastEntries.find (id);

        if (last != lastEntries.end() && last->second == child)
            state.appendChild (restoredEntry (*child, parameters.getRawParameterValue (id)->load()), nullptr);
    }

    return state;
}
} // namespace saved_state
