#pragma once

#include <juce_core/juce_core.h>

/** Files that survive a crash or a power cut once written: the data and the rename that puts
    them in place both reach the disk before the call returns.
*/
namespace durable_file
{
/** Makes a closed file's data (or a folder's entries) durable on its disk; false when the
    system reports a failure.
*/
bool syncToDisk (const juce::File&);

/** Replaces a file's contents with a text in UTF-8, all or nothing: the text goes to a hidden
    temporary file in the same folder, is synced, and is renamed over the file, and then the
    folder is synced. On a failure the file is left as it was and the result holds the
    system's reason.
*/
juce::Result replaceWithText (const juce::File& file, const juce::String& text);
} // namespace durable_file
