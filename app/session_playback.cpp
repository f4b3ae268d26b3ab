#include "session_playback.h"

SessionPlayback::SessionPlayback (session::Session sessionToPlay,
                                  juce::File sourceFile,
                                  juce::AudioProcessorValueTreeState& parameters)
    : session (std::move (sessionToPlay)),
      file (std::move (sourceFile))
{
    for (size_t i = 0; i < targets.size(); ++i)
    {
        const auto setting = session::allSettings[i];
        const auto* id = session::parameterIdOf (setting);
        targets[i] = { setting, parameters.getParameter (id), parameters.getRawParameterValue (id) };
        jassert (targets[i].parameter != nullptr && targets[i].rawValue != nullptr);
    }
}

// The processor reads the value-tree state's raw values; the parameter objects hold what the
// window and a saved state see. Both are plain atomics. A value goes through the parameter's
// range first, so it lands on the same step of the parameter as a host's automation does.
void SessionPlayback::applyAt (double seconds)
{
    const auto values = session.valuesAt (seconds);

    for (auto& target : targets)
    {
        const auto normalised = target.parameter->convertTo0to1 (static_cast<float> (values.get (target.setting)));
        target.parameter->setValue (normalised);
        target.rawValue->store (target.parameter->convertFrom0to1 (normalised));
    }
}

void SessionPlayback::notifyListeners()
{
    for (auto& target : targets)
        target.parameter->sendValueChangedMessageToListeners (target.parameter->getValue());
}
