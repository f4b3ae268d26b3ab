#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>

/** What the operating systems do differently, behind one call each: the rest of the product
    holds no platform #if.
*/
namespace platform
{
/** What tells an existing file from every other: its volume and its number there; empty when
    the file does not exist or cannot be asked.
*/
std::optional<std::pair<juce::uint64, juce::uint64>> fileIdentity (const juce::File&);

/** True for two names of one file: the same path, or links to the same file. */
bool sameFile (const juce::File&, const juce::File&);
} // namespace platform
