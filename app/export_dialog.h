#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

//==============================================================================
/** The Export... dialog: renders a session file to an audio file through the renderer's own
    library, with the settings of the kestrova-render command line it shows. The render runs on a thread of its own with a progress
    bar; Cancel, closing the dialog or any failure leave no file behind. The message thread never
    waits for a render that runs: JUCE deletes the hosted plug-in there, at the render's end.
*/
class ExportDialog : public juce::Component,
                     private juce::Timer
{
public:
    /** What the app holds when the user asks to export. */
    struct Choices
    {
        juce::File session;
        juce::String noiseColour; // the app's noise bed: one of sound_ranges::noiseColours()
        double noiseDb = 0.0;
        bool appNoiseFirst = false; // offer the app's noise bed first, as the listener chose it over the session's
        juce::File folder; // where the file chooser starts
    };

    explicit ExportDialog (const Choices&);
    ~ExportDialog() override;

    /** Shows the dialog in a window of its own, centred on a component. */
    static void show (const Choices&, juce::Component* centreAround);

    /** Cancels every export still running, those of closed dialogs too, and calls back on the
        message thread once all have ended and removed their partial files. Quitting waits for
        this: a render ends on the message thread, so the app cannot end under one.
    */
    static void cancelExportsThen (std::function<void()> then);

    /** kestrova-render's arguments for the dialog's settings (without the program's name). */
    juce::StringArray renderArguments() const;

    void setTarget (const juce::File&);
    void startExport();
    bool isExporting() const { return renderThread != nullptr; }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    class RenderThread;
    using Renders = std::vector<std::shared_ptr<RenderThread>>;

    static Renders& runningRenders();
    static void forgetEndedRenders();

    void timerCallback() override;
    void chooseTarget();
    void cancelOrClose();
    void settingsChanged();
    void finished (const juce::String& error);
    juce::String chosenFormat() const;

    Choices choices;
    juce::File target;
    juce::Label sessionLabel, targetLabel, noteLabel, commandLabel, statusLabel;
    juce::TextButton chooseButton { "Choose..." }, exportButton { "Export" }, cancelButton { "Close" };
    juce::ComboBox formatBox, rateBox, noiseBox;
    juce::Slider fadeInSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::Slider fadeOutSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::Label formatCaption { {}, "Format" }, rateCaption { {}, "Sample rate" }, noiseCaption { {}, "Noise" };
    juce::Label fadeInCaption { {}, "Fade in (s)" }, fadeOutCaption { {}, "Fade out (s)" };
    double progress = 0.0;
    juce::ProgressBar progressBar { progress };
    std::shared_ptr<RenderThread> renderThread;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportDialog)
};
