// kestrova-render --help: the options as they are declared, the session format and examples.

#include "render_command_line.h"

#include "locations.h"

namespace render
{
namespace
{
// Ends right after the "Options:" line, because helpText appends the parser's list of options to
// it.
const char* const description = R"(usage: kestrova-render [options] OUTPUT

Renders Kestrova (the VST3 plug-in itself, loaded as a DAW loads it) into an audio file:
fixed settings, or a session file whose beat, tone and level glide or jump over time,
with fades, a noise bed and background music under the beat.

Options:
)";

// The @NOISE_RANGE@ mark is replaced in helpText and must be spelled the same there. The text ends
// with a heading for the folder list that follows it.
const char* const sessionFormat = R"(
Session file: one line per point in time: a time (90, 1:30 or 1:05:00), then any of
beat N [Hz], tone N [Hz], level N [dB], a preset (focus, relaxation, meditation), a band
(delta, theta, alpha, beta, gamma), noise with a colour (off, white, pink, brown) and/or
a level N [dB] (@NOISE_RANGE@), and jump (step there instead of gliding); or the time and end.
Between points each setting and the noise level glide linearly; a setting given again at
the same time needs jump (it steps there from the first value); a noise colour switches
at its point (no noise before the first). # starts a comment. The plot leaves the noise out.

  0:00  beat 20 tone 200 level -24 noise pink -40 dB   # focus
  5:00  beat 20
  25:00 theta noise brown -46 dB     # glide to 6 Hz over 20 minutes
  30:00 end

A session NAME (focus, or focus.kses) is looked for in these folders, in order:
)";

// Starts with a line break, which leaves an empty line after the folder list. In a raw string the
// backslash in the example is printed as it stands.
const char* const examplesAndExit = R"(
Each option is given once, --set once per ID. An option that takes a value takes the next
argument unless it is an option itself: --plot=-odd.png gives a value that starts with -,
and -- ends the options (-- -out.wav).

Examples:
  kestrova-render --session sessions/demo.kses --noise pink --noise-db -38 \
      --fade-in 10 --fade-out 10 --plot demo.png demo.flac
  kestrova-render --seconds 60 --set binauralFreq=6 --set levelDb=-18 out.wav

Output is written to a temporary file beside OUTPUT and renamed when complete; Ctrl-C,
SIGTERM and SIGHUP (unless ignored when it starts, as under nohup) remove it. Prints one
summary on stdout; warns on stderr when samples clip (all formats but wav32f clip). Exit
status: 0 done, 1 a file could not be read or written (stdout too: a summary that cannot be
written leaves the finished file in place), 2 bad options or session.
)";
} // namespace

// Puts the help together in reading order: description, declared options, session format, session
// folders, then examples and exit statuses.
juce::String helpText()
{
    // These variables only give the declarations something to refer to. No arguments are read
    // here, so the callbacks do not run and the working directory can stay empty.
    RenderOptions options;
    GivenOptions given;
    std::vector<session::ParameterValue> settings;
    std::optional<juce::String> sessionArgument;
    command_line::OptionParser parser;
    declareOptions (parser, { options, given, settings, sessionArgument, {} });

    std::string sessionPlaces;

    for (const auto& place : locations::sessionPlacesForHelp())
        sessionPlaces += "  " + place.toStdString() + "\n";

    using noise_and_fades::noiseLevel;
    // Taken from the limits that --noise-db is checked against, so the session format's text
    // cannot disagree with them.
    const auto noiseRange = command_line::numberText (noiseLevel.minimum) + " to " + command_line::numberText (noiseLevel.maximum);
    // juce::String expects plain ASCII in a char pointer, so keep other characters out of
    // sessionFormat.
    const auto format = juce::String (sessionFormat).replace ("@NOISE_RANGE@", noiseRange);
    return juce::String (description + parser.optionsHelp()) + format + juce::String (sessionPlaces + examplesAndExit);
}
} // namespace render
