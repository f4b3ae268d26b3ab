#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace platform
{
class InterruptHandler;
}

namespace render
{
/** A hidden temporary file beside target, named after it: ".name_temp1a2b3c4d.wav". Once the
    target's name is long, the part taken from it is shortened so that the temporary name is no
    longer than the target's: it fits wherever the target's name fits.
*/
juce::File temporaryFileBeside (const juce::File& target);

/** While alive, the interrupt signals that were not ignored when it began remove the given
    temporary files (at most two) before exiting with 128 + the signal's number; and a file-size
    limit fails the write (EFBIG) instead of ending the process, so that the failed write's path
    removes them.
*/
class RemoveOnInterrupt
{
public:
    explicit RemoveOnInterrupt (const juce::StringArray& files);
    ~RemoveOnInterrupt();

private:
    std::unique_ptr<platform::InterruptHandler> handler;

    JUCE_DECLARE_NON_COPYABLE (RemoveOnInterrupt)
};
} // namespace render
