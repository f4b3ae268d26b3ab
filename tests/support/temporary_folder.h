#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <random>
#include <stdexcept>

/** Makes a new, empty folder in the temporary folder, named from a prefix and a random suffix,
    and returns it; throws if it cannot. Tests run side by side in separate processes: a name
    first checked for being free could be taken by another process before it is made, and then
    two tests would share one folder and delete it under each other. Making the folder is the
    check here.
*/
inline juce::File makeTemporaryFolder (const juce::String& prefix)
{
    const auto parent = juce::File::getSpecialLocation (juce::File::tempDirectory);
    parent.createDirectory();
    std::random_device entropy;

    for (;;)
    {
        const auto candidate = parent.getChildFile (prefix + "-" + juce::String::toHexString (static_cast<juce::int64> (entropy()) << 32 | entropy()));
        std::error_code error;

        if (std::filesystem::create_directory (std::filesystem::path (candidate.getFullPathName().toStdString()), error))
            return candidate;

        if (error)
            throw std::runtime_error ("cannot make a folder in " + parent.getFullPathName().toStdString() + ": " + error.message());
    }
}
