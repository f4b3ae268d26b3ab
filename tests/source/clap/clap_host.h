#pragma once

#include <clap/clap.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "shared_library.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

/** A small CLAP host of the tests' own, written against the CLAP headers: it opens a .clap as
    hosts do, creates instances and drives them through the plug-in's extensions.
*/
namespace clap_hosting
{
/** The Kestrova.clap this build produced. */
juce::File builtPlugin();

/** A .clap opened and entered: its entry initialised, its plug-in factory at hand. */
class Library
{
public:
    explicit Library (const juce::File& file);
    ~Library();

    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;
    std::string error;

    Library (const Library&) = delete;
    Library& operator= (const Library&) = delete;

private:
    shared_library::Handle handle = nullptr;
    bool initialised = false;
};

/** What the host's transport says during a block: playing, stopped, or nothing at all (a host
    without a transport, which passes no transport to process()).
*/
enum class Transport
{
    playing,
    stopped,
    none
};

/** An event at a sample position counted from the start of a render. */
struct TimedEvent
{
    int sample;
    std::variant<clap_event_param_value, clap_event_midi, clap_event_note> event;

    const clap_event_header& header() const;
    clap_event_header& header();
};

/** The events of one block as the plug-in reads them, with times counted from the block's start. */
struct BlockEvents
{
    BlockEvents();

    std::vector<const clap_event_header*> headers;
    clap_input_events list;

    BlockEvents (const BlockEvents&) = delete;
    BlockEvents& operator= (const BlockEvents&) = delete;
};

/** One instance of the plug-in and the host around it. Everything runs on the calling thread,
    which is the host's main thread and, while render() runs, its audio thread.
*/
class Instance
{
public:
    Instance (const Library& library, const char* pluginId);
    ~Instance();

    /** Calls init(), then activate() and start_processing(). False when one of them fails. */
    bool initAndActivate (double sampleRate, uint32_t maxBlockSize);
    void deactivate();

    /** The plug-in's extension with the given id, or null. */
    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    /** The parameter's info as the host lists it, by its CLAP id; throws when there is none. */
    const clap_param_info& parameter (clap_id id) const;
    std::vector<clap_param_info> parameters() const;
    double parameterValue (clap_id id) const;
    std::string valueText (clap_id id, double value) const;

    /** A parameter change at a sample of the next render, with the cookie the host was given. */
    TimedEvent parameterChange (int sample, clap_id id, double value) const;

    /** Plays numSamples in consecutive blocks of blockSize (the last one shorter), handing each
        block the events that fall into it, and returns the stereo output.
    */
    juce::AudioBuffer<float> render (int numSamples, int blockSize, Transport transport, const std::vector<TimedEvent>& events = {});

    /** The state the plug-in saves, and loading a state handed over in reads of at most readSize bytes. */
    juce::MemoryBlock saveState() const;
    bool loadState (const juce::MemoryBlock& state, size_t readSize = 4096);

    /** Runs the host's main-thread work for a while: the plug-in's timers and its requested callbacks. */
    void pumpMainThread (int milliseconds);

    const clap_plugin* plugin = nullptr;

    /** What the plug-in told the host: its log messages, and window sizes it asked for. */
    std::vector<std::string> logMessages;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

private:
    static const void* getExtension (const clap_host* host, const char* id);
    static Instance& of (const clap_host* host);

    clap_host host {};
    std::map<clap_id, uint32_t> timers; // id -> period in ms
    clap_id nextTimerId = 1;
    bool callbackRequested = false;
    bool active = false, processing = false;
    int64_t steadyTime = 0;
    double activeSampleRate = 0.0;
    std::map<clap_id, clap_param_info> parameterInfo;
};
} // namespace clap_hosting
