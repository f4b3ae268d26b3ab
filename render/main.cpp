// kestrova-render: renders Kestrova.vst3 into an audio file, with fixed settings or a session
// file, fades, a noise bed, background music and a plot. See `kestrova-render --help`.

#include "render_command.h"

#include <juce_events/juce_events.h>

#include <iostream>

#if JUCE_WINDOWS
#define NOMINMAX
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

/** A closed standard output or error is taken by /dev/null, read-only: writing to it still
    fails, and no file that the render opens takes its number and the text meant for it.
*/
static void keepStandardStreamsTaken()
{
    for (const auto stream : { STDOUT_FILENO, STDERR_FILENO })
    {
        if (::fcntl (stream, F_GETFD) >= 0)
            continue;

        const auto placeholder = ::open ("/dev/null", O_RDONLY);

        if (placeholder >= 0 && placeholder != stream)
        {
            ::dup2 (placeholder, stream);
            ::close (placeholder);
        }
    }
}
#endif

int main (int argc, char* argv[])
{
    juce::StringArray args;

#if JUCE_WINDOWS
    // Windows passes main its arguments in the ANSI code page, which cannot hold every file name:
    // JUCE reads the command line again as UTF-16.
    juce::ignoreUnused (argc, argv);
    args = juce::JUCEApplicationBase::getCommandLineParameterArray();
    SetConsoleOutputCP (CP_UTF8);
#else
    keepStandardStreamsTaken();

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
#endif

    juce::ScopedJuceInitialiser_GUI juce;
    return render::runRenderCommand (args, std::cout, std::cerr);
}
