#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The session strip: the Sessions menu, and how far the open session has played and how long
    it has left, with the beat it is at and that beat's brainwave band.
*/
class SessionPanel : public juce::Component
{
public:
    SessionPanel();

    struct State
    {
        juce::String sessionName; // empty when no session is open
        double elapsedSeconds = 0.0;
        double lengthSeconds = 0.0;
        double beatHz = 0.0;
        juce::String bandName;
    };

    void update (const State& state);

    /** Called when the Sessions button is pressed, to show the menu under it. */
    std::function<void()> onOpen;
    juce::Component* getMenuButton() { return &openButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int height = 64;

private:
    juce::Rectangle<int> progressArea() const;

    juce::TextButton openButton { "Sessions" };
    juce::Label nameLabel;
    juce::Label infoLabel;
    double progress = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionPanel)
};
