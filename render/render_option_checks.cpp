#include "render_option_checks.h"

#include "file_identity.h"
#include "plugin_host.h"

namespace render
{
namespace
{
/** A user's text as messages quote it: control characters and broken bytes escaped, cut short. */
juce::String shown (const juce::String& text)
{
    return session::printable (text.toStdString());
}

/** True for two names of one file: the same path, or links to the same file. */
bool sameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    const auto first = platform::fileIdentity (a.getFullPathName().toStdString());
    return first.has_value() && first == platform::fileIdentity (b.getFullPathName().toStdString());
}

/** Why an output (the audio or the plot) would overwrite an input or the other output, or empty. */
juce::String outputThatIsAnInput (const RenderOptions& options)
{
    const std::vector<std::pair<juce::File, juce::String>> inputs {
        { juce::File (options.sessionName), "the session" },
        { options.background, "the background file" },
        { options.module, "the plug-in module" },
        { plugin_host::moduleLibrary (options.module), "the plug-in module's library" },
    };

    for (const auto& [output, what] : { std::pair (options.output, juce::String ("output")), std::pair (options.plot, juce::String ("--plot")) })
    {
        if (output == juce::File())
            continue;

        for (const auto& [input, name] : inputs)
            if (input != juce::File() && sameFile (output, input))
                return what + " " + shown (output.getFileName()) + " is " + name + ": writing it would destroy it; choose another name";
    }

    if (options.plot != juce::File() && sameFile (options.plot, options.output))
        return "--plot " + shown (options.plot.getFileName()) + " is the output file; choose another name";

    return {};
}

/** "use .wav, .flac or .ogg" */
juce::String extensionsText()
{
    auto extensions = outputExtensions();
    const auto last = extensions[extensions.size() - 1];
    extensions.remove (extensions.size() - 1);
    return extensions.joinIntoString (", ") + " or " + last;
}

/** The format the output's name and --format give together, or why they do not. */
juce::String settleFormat (RenderOptions& options, const std::optional<OutputFormat>& format)
{
    const auto extension = options.output.getFileExtension();
    const auto implied = formatForExtension (extension);

    if (! implied && ! format)
        return "output " + shown (options.output.getFileName()) + ": unsupported format; use " + extensionsText() + ", or --format";

    if (format && implied && extensionOf (*format) != extensionOf (*implied))
        return "--format " + nameOf (*format) + " writes " + extensionOf (*format) + " files, not " + extension;

    options.format = format ? *format : *implied;
    return {};
}

/** Whether the format takes the bit rate or quality and the sample rate given; sets the encoding. */
juce::String settleEncoding (RenderOptions& options, const Encoding& encoding)
{
    if (const auto problem = encodingProblem (options.format, encoding); problem.isNotEmpty())
        return problem;

    if (! takesSampleRate (options.format, options.sampleRate))
        return "--sample-rate " + juce::String (options.sampleRate) + ": " + kindOf (options.format) + " files are " + sampleRatesText (options.format) + " Hz";

    options.encoding = encoding;
    return {};
}

/** An option that does nothing without another is a mistake, not a silent no-op. */
juce::String optionWithoutItsPartner (const RenderOptions& options, const GivenOptions& given)
{
    const auto sessionHasNoise = ! options.session.noisePointsOf (session::NoisePart::colour).empty();

    if (options.noiseDb && ! options.noise && ! sessionHasNoise)
        return "--noise-db sets the level of a noise bed: give --noise COLOUR too, or a session with noise";

    if (given.backgroundDb && options.background == juce::File())
        return "--background-db sets the gain of a background file: give --background FILE too";

    return {};
}

juce::String settleLength (RenderOptions& options, const std::optional<double>& seconds)
{
    if (seconds)
        options.seconds = *seconds;
    else if (options.sessionName.isNotEmpty())
        options.seconds = options.session.lengthSeconds();

    if (options.seconds <= 0.0)
        return "session " + options.sessionName + " has no length: add an end line or give --seconds";

    if (options.fadeInSeconds + options.fadeOutSeconds > options.seconds)
        return "--fade-in and --fade-out together (" + juce::String (options.fadeInSeconds + options.fadeOutSeconds)
               + " s) are longer than the render (" + juce::String (options.seconds) + " s)";

    return {};
}
} // namespace

juce::String checkTogether (RenderOptions& options, const GivenOptions& given)
{
    if (options.output == juce::File())
        return "no output file given (for example out.wav)";

    if (const auto error = settleFormat (options, given.format); error.isNotEmpty())
        return error;

    if (const auto error = settleEncoding (options, given.encoding); error.isNotEmpty())
        return error;

    if (options.plot != juce::File() && ! options.plot.hasFileExtension ("png"))
        return "--plot " + shown (options.plot.getFileName()) + ": the picture is a PNG file; name it .png";

    if (const auto error = outputThatIsAnInput (options); error.isNotEmpty())
        return error;

    if (const auto error = optionWithoutItsPartner (options, given); error.isNotEmpty())
        return error;

    return settleLength (options, given.seconds);
}
} // namespace render
