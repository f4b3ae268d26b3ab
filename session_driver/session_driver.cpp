#include "session_driver.h"

#include "plugin_host.h"

SessionDriver::SessionDriver (const Targets& found) : targets (found) {}

std::unique_ptr<SessionDriver> SessionDriver::find (juce::AudioProcessor& plugin, juce::String& error)
{
    Targets found;

    for (auto setting : session::allSettings)
        found[(std::size_t) setting].parameter = plugin_host::findParameter (plugin, session::parameterOf (setting).id);

    return checked (found, error);
}

std::unique_ptr<SessionDriver> SessionDriver::find (juce::AudioProcessorValueTreeState& parameters, juce::String& error)
{
    Targets found;

    for (auto setting : session::allSettings)
    {
        const auto* id = session::parameterOf (setting).id;
        auto& target = found[(std::size_t) setting];
        target.inProcess = parameters.getParameter (id);
        target.parameter = target.inProcess;
        target.liveValue = parameters.getRawParameterValue (id);

        if (target.liveValue == nullptr)
            target.parameter = nullptr;
    }

    return checked (found, error);
}

/** The driver, when every parameter is there and maps values as the plug-in's facts say: the
    normalised value the plug-in reads for a whole value in its range is the driver's.
*/
std::unique_ptr<SessionDriver> SessionDriver::checked (const Targets& found, juce::String& error)
{
    for (auto setting : session::allSettings)
    {
        const auto& facts = session::parameterOf (setting);
        auto* parameter = found[(std::size_t) setting].parameter;

        if (parameter == nullptr)
        {
            error = "the plug-in has no parameter " + juce::String (facts.id) + " (is it Kestrova?)";
            return nullptr;
        }

        const auto probe = std::round ((double) facts.minimum + 0.3 * (double) (facts.maximum - facts.minimum));

        if (std::abs (parameter->getValueForText (juce::String (probe)) - normalised (setting, probe)) > 1.0e-4f)
        {
            error = "the plug-in's parameter " + juce::String (facts.id) + " does not take " + juce::String (facts.minimum) + " to "
                    + juce::String (facts.maximum) + " " + facts.unit + " (is it this version of Kestrova?)";
            return nullptr;
        }
    }

    return std::unique_ptr<SessionDriver> (new SessionDriver (found));
}

float SessionDriver::normalised (session::Setting setting, double plainValue) noexcept
{
    const auto& facts = session::parameterOf (setting);
    const auto proportion = juce::jlimit (0.0f, 1.0f, ((float) plainValue - facts.minimum) / (facts.maximum - facts.minimum));
    return facts.skew == 1.0f ? proportion : std::pow (proportion, facts.skew);
}

void SessionDriver::applyAt (const session::Session& session, double seconds) noexcept
{
    apply (session.valuesAt (seconds));
}

void SessionDriver::apply (const session::Values& values) noexcept
{
    for (auto setting : session::allSettings)
        set (targets[(std::size_t) setting], normalised (setting, values.get (setting)));
}

// In this process the processor reads the state's live value, which JUCE updates only through
// the parameter's listeners; those may lock or post messages, so they hear of the change later
// on the message thread (notifyListeners). The value goes through the parameter's range, so it
// lands on the same step as a host's change does.
void SessionDriver::set (const Target& target, float normalisedValue) noexcept
{
    if (target.parameter->getValue() != normalisedValue)
        target.parameter->setValue (normalisedValue);

    if (target.liveValue != nullptr)
        target.liveValue->store (target.inProcess->convertFrom0to1 (normalisedValue));
}

void SessionDriver::notifyListeners()
{
    for (const auto& target : targets)
        target.parameter->sendValueChangedMessageToListeners (target.parameter->getValue());
}

void SessionDriver::setNotifyingHost (session::Setting setting, double value)
{
    targets[(std::size_t) setting].parameter->setValueNotifyingHost (normalised (setting, value));
}
