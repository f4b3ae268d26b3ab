// kestrova-render: renders Kestrova.vst3 into an audio file, with fixed settings or a session
// file, fades, a noise bed, background music and a plot. See `kestrova-render --help`.

#include "console.h"
#include "render_command.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    platform::prepareStandardStreams();
    juce::StringArray args;

    for (const auto& argument : platform::arguments (argc, argv))
        args.add (juce::String::fromUTF8 (argument.data(), (int) argument.size()));

    juce::ScopedJuceInitialiser_GUI juce;
    return render::runRenderCommand (args, std::cout, std::cerr);
}
