// kestrova-render: renders Kestrova.vst3 into an audio file, with fixed settings or a session
// file, fades, a noise bed, background music and a plot. See `kestrova-render --help`.

#include "render_command.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::ScopedJuceInitialiser_GUI juce;
    return render::runRenderCommand (args, std::cout, std::cerr);
}
