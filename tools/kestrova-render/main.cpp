// kestrova-render: renders Kestrova.vst3 into an audio file, with fixed settings or a session
// file, fades, a noise bed, background music and a plot. See `kestrova-render --help`.

#include "render_command.h"

#include <juce_events/juce_events.h>

#include <iostream>

#if JUCE_WINDOWS
#define NOMINMAX
#include <windows.h>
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
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
#endif

    juce::ScopedJuceInitialiser_GUI juce;
    return render::runRenderCommand (args, std::cout, std::cerr);
}
