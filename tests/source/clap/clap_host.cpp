/*
 * Opens a CLAP library, creates plug-ins from it and drives them as a host would: parameters,
 * audio, state and main-thread work. Calls run both ways: an Instance calls the plug-in's function
 * table, and the plug-in calls back through clap_host, whose host_data leads to the same Instance.
 * Those callbacks only record what was asked; pumpMainThread acts on timers and callback requests
 * later. initAndActivate must succeed before render, which needs its sample rate. A Library must
 * outlive its Instances, because its destructor unloads the code they run.
 */
#include "clap_host.h"
#include "message_loop.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace clap_hosting
{
juce::File builtPlugin()
{
    // The installer's test points the host at the installed copy instead.
    const auto installed = juce::SystemStats::getEnvironmentVariable ("KESTROVA_CLAP_PLUGIN", {});
    // A variable that is set but empty counts as unset, and the path compiled into the tests is
    // used.
    return juce::File (installed.isNotEmpty() ? installed : juce::String (KESTROVA_CLAP_PATH));
}

//==============================================================================
Library::Library (const juce::File& file)
{
    // Each step needs the one before it, so the first failure leaves its reason in error and
    // factory null. Callers test factory, and the destructor undoes just the steps that succeeded.
    handle = shared_library::open (file);

    if (handle == nullptr)
    {
        error = shared_library::lastError();
        return;
    }

    entry = static_cast<const clap_plugin_entry*> (shared_library::symbol (handle, "clap_entry"));

    if (entry == nullptr)
    {
        error = "the library exports no clap_entry";
        return;
    }

    // CLAP requires init() with the plug-in's path before get_factory() is called.
    if (! entry->init (file.getFullPathName().toRawUTF8()))
    {
        error = "clap_entry.init() failed";
        return;
    }

    // Set only after init() succeeded, since a failed init() must not be followed by deinit(). A
    // missing factory does not change this: the entry is still deinitialised.
    initialised = true;
    factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));

    if (factory == nullptr)
        error = "the entry has no plug-in factory";
}

Library::~Library()
{
    // deinit() is code inside the library, so it has to run before the library is closed.
    if (initialised)
        entry->deinit();

    if (handle != nullptr)
        shared_library::close (handle);
}

//==============================================================================
const clap_event_header& TimedEvent::header() const
{
    // Every kind of event begins with its own header. The return type is spelled out because a
    // deduced one would copy the header and leave the caller with a dangling reference.
    return std::visit ([] (const auto& e) -> const clap_event_header&
                       { return e.header; },
                       event);
}

clap_event_header& TimedEvent::header()
{
    // The writable version lets render() set the event's time within its block.
    return std::visit ([] (auto& e) -> clap_event_header&
                       { return e.header; },
                       event);
}

//==============================================================================
Instance& Instance::of (const clap_host* host)
{
    // Valid for hosts set up by the constructor, which stores the Instance in host_data.
    return *static_cast<Instance*> (host->host_data);
}

// The tables are static because the plug-in may keep the pointers after this call. All instances
// share them, so they hold no state, and each callback finds its Instance through the host pointer
// it is given.
const void* Instance::getExtension (const clap_host*, const char* id)
{
    static const clap_host_log log {
        [] (const clap_host* h, clap_log_severity severity, const char* message)
        { of (h).logMessages.push_back (std::to_string (severity) + ": " + message); }
    };

    static const clap_host_timer_support timerSupport {
        [] (const clap_host* h, uint32_t periodMs, clap_id* timerId)
        {
            // Ids count up and are not reused after a timer is removed. Removal reports success
            // only if the id was registered.
            auto& instance = of (h);
            *timerId = instance.nextTimerId++;
            instance.timers[*timerId] = periodMs;
            return true;
        },
        [] (const clap_host* h, clap_id timerId)
        { return of (h).timers.erase (timerId) == 1; }
    };

    static const clap_host_gui gui {
        [] (const clap_host*) {},
        [] (const clap_host* h, uint32_t width, uint32_t height)
        {
            // The size is recorded for the test to read and the request is granted, but no window
            // is resized here.
            of (h).resizeRequests.emplace_back (width, height);
            return true;
        },
        [] (const clap_host*)
        { return false; },
        [] (const clap_host*)
        { return false; },
        [] (const clap_host*, bool) {}
    };

    // The host keeps no automation or modulation: parameter notices need no answer.
    static const clap_host_params params {
        [] (const clap_host*, clap_param_rescan_flags) {},
        [] (const clap_host*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host*) {}
    };

    static const clap_host_state state { [] (const clap_host*) {} };

    // Ids are compared by content: the plug-in's copy of the string lives in another module, so
    // the addresses need not match.
    if (std::strcmp (id, CLAP_EXT_LOG) == 0)
        return &log;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &timerSupport;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &gui;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &params;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
        return &state;

    // Null tells the plug-in that this host does not offer the extension.
    return nullptr;
}

Instance::Instance (const Library& library, const char* pluginId)
{
    // The plug-in keeps a pointer to host, and host points back to this object, so the Instance
    // must stay at one address for its whole life.
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Kestrova's CLAP test host";
    host.vendor = "Halvren";
    host.url = "";
    host.version = "1.0.0";
    host.get_extension = getExtension;
    host.request_restart = [] (const clap_host*) {};
    host.request_process = [] (const clap_host*) {};
    // Only sets a flag; the plug-in gets its on_main_thread() call from pumpMainThread, not from
    // inside its own request.
    host.request_callback = [] (const clap_host* h)
    { of (h).callbackRequested = true; };

    // Without a factory, or if the factory refuses the id, plugin stays null. Callers must check
    // it before initAndActivate, which uses it unchecked.
    if (library.factory != nullptr)
        plugin = library.factory->create_plugin (library.factory, &host, pluginId);
}

Instance::~Instance()
{
    if (plugin == nullptr)
        return;

    // CLAP requires a plug-in to be inactive before destroy(). This does nothing if activation
    // never happened.
    deactivate();
    plugin->destroy (plugin);
}

bool Instance::initAndActivate (double sampleRate, uint32_t maxBlockSize)
{
    if (! plugin->init (plugin))
        return false;

    // Extensions may be used only after init(), so the infos are read here. They are kept because
    // parameterChange needs each parameter's cookie.
    for (const auto& info : parameters())
        parameterInfo[info.id] = info;

    activeSampleRate = sampleRate;
    // The smallest block is given as 1 because the last block of a render can be any length. The
    // block size passed to render must not exceed maxBlockSize.
    active = plugin->activate (plugin, sampleRate, 1, maxBlockSize);
    // active and processing are kept apart so that, if start_processing() fails, deactivate()
    // still undoes the activation.
    processing = active && plugin->start_processing (plugin);
    return processing;
}

void Instance::deactivate()
{
    // Undoes activation in reverse order. Clearing both flags makes a second call harmless, such
    // as the destructor's after a test has already deactivated.
    if (processing)
        plugin->stop_processing (plugin);

    if (active)
        plugin->deactivate (plugin);

    processing = active = false;
}

const clap_param_info& Instance::parameter (clap_id id) const
{
    // The map is filled by initAndActivate, so before that every id throws.
    const auto found = parameterInfo.find (id);

    if (found == parameterInfo.end())
        throw std::runtime_error ("no parameter with CLAP id " + std::to_string (id));

    return found->second;
}

std::vector<clap_param_info> Instance::parameters() const
{
    std::vector<clap_param_info> list;
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);

    // Without the params extension the list is empty, and a parameter whose info the plug-in does
    // not give is skipped.
    for (uint32_t index = 0; params != nullptr && index < params->count (plugin); ++index)
    {
        clap_param_info info {};

        if (params->get_info (plugin, index, &info))
            list.push_back (info);
    }

    return list;
}

double Instance::parameterValue (clap_id id) const
{
    double value = -1.0;
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    // NaN stands for a value that could not be read: it equals nothing, not even itself, so an
    // equality check on it fails.
    return params != nullptr && params->get_value (plugin, id, &value) ? value : std::nan ("");
}

std::string Instance::valueText (clap_id id, double value) const
{
    char text[256] {};
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    return params != nullptr && params->value_to_text (plugin, id, value, text, sizeof (text)) ? text : "(no text)";
}

TimedEvent Instance::parameterChange (int sample, clap_id id, double value) const
{
    clap_event_param_value change {};
    // The fields are size, time, event space, type and flags. The time stays 0 here, because
    // render() works it out from the sample position.
    change.header = { sizeof (change), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    change.param_id = id;
    // Throws for an unknown id, so a test cannot send a change to a parameter that does not exist.
    change.cookie = parameter (id).cookie;
    change.note_id = -1;
    // In CLAP -1 means any, so with no note, port, channel or key named the change applies to the
    // whole plug-in.
    change.port_index = change.channel = change.key = -1;
    change.value = value;
    return { sample, change };
}

//==============================================================================
BlockEvents::BlockEvents()
{
    // The callbacks reach the headers through this pointer, which a copy would leave pointing at
    // the original; that is why copying is deleted.
    list.ctx = this;
    list.size = [] (const clap_input_events* events)
    { return (uint32_t) static_cast<const BlockEvents*> (events->ctx)->headers.size(); };
    list.get = [] (const clap_input_events* events, uint32_t index) -> const clap_event_header*
    {
        const auto& all = static_cast<const BlockEvents*> (events->ctx)->headers;
        return index < all.size() ? all[index] : nullptr;
    };
}

namespace
{
/** The host takes every event the plug-in sends back and keeps none. */
const clap_output_events ignoredOutput { nullptr, [] (const clap_output_events*, const clap_event_header*)
                                         { return true; } };

clap_event_transport transportAt (int64_t samplePosition, double sampleRate, bool playing)
{
    clap_event_transport transport {};
    transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    // Only a timeline in seconds is announced. Tempo and beat fields stay zero, and without their
    // flags the plug-in must not read them.
    transport.flags = (uint32_t) CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | (playing ? (uint32_t) CLAP_TRANSPORT_IS_PLAYING : 0u);
    // CLAP gives seconds as a fixed-point integer: sample 24000 at 48000 Hz is 0.5 s, stored as
    // half of CLAP_SECTIME_FACTOR.
    transport.song_pos_seconds = (clap_sectime) std::llround ((double) samplePosition / sampleRate * (double) CLAP_SECTIME_FACTOR);
    return transport;
}
} // namespace

juce::AudioBuffer<float> Instance::render (int numSamples, int blockSize, Transport transport, const std::vector<TimedEvent>& events)
{
    juce::AudioBuffer<float> output (2, numSamples);
    output.clear();
    auto ordered = events;
    // The plug-in must get events in order of time. The stable sort keeps events at the same
    // sample in the caller's order, and sorting a copy leaves the caller's list untouched.
    std::stable_sort (ordered.begin(), ordered.end(), [] (const auto& a, const auto& b)
                      { return a.sample < b.sample; });
    auto next = ordered.begin();

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, numSamples - start);
        BlockEvents blockEvents;

        // next is never reset, so each event is sent once. With blocks of 480, an event at sample
        // 500 goes into the second block with time 500 - 480 = 20, and one at 480 goes there with
        // time 0. Events at or after numSamples are not sent.
        for (; next != ordered.end() && next->sample < start + length; ++next)
        {
            next->header().time = (uint32_t) (next->sample - start);
            // The pointers lead into ordered, which does not change size while rendering, so they
            // stay valid during process().
            blockEvents.headers.push_back (&next->header());
        }

        // The plug-in writes straight into the output at this block's position, so nothing is
        // copied afterwards.
        float* channels[2] = { output.getWritePointer (0, start), output.getWritePointer (1, start) };
        clap_audio_buffer out { channels, nullptr, 2, 0, 0 };
        // The position comes from steadyTime, which is not reset between renders, so a second
        // render carries on where the first stopped.
        const auto position = transportAt (steadyTime, activeSampleRate, transport == Transport::playing);

        clap_process process {};
        process.steady_time = steadyTime;
        process.frames_count = (uint32_t) length;
        process.transport = transport == Transport::none ? nullptr : &position;
        process.audio_outputs = &out;
        process.audio_outputs_count = 1;
        process.in_events = &blockEvents.list;
        process.out_events = &ignoredOutput;

        // The sample named is counted from the start of this render, not from steadyTime.
        if (plugin->process (plugin, &process) == CLAP_PROCESS_ERROR)
            throw std::runtime_error ("process() failed at sample " + std::to_string (start));

        steadyTime += length;
    }

    return output;
}

//==============================================================================
juce::MemoryBlock Instance::saveState() const
{
    juce::MemoryOutputStream saved;
    const clap_ostream stream { &saved, [] (const clap_ostream* s, const void* data, uint64_t size) -> int64_t
                                {
                                    static_cast<juce::MemoryOutputStream*> (s->ctx)->write (data, (size_t) size);
                                    // Reports every byte as written, so the plug-in never has to
                                    // deal with a partial write.
                                    return (int64_t) size;
                                } };

    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);

    // A plug-in without the state extension and a failed save both give an empty block.
    if (state == nullptr || ! state->save (plugin, &stream))
        return {};

    return saved.getMemoryBlock();
}

bool Instance::loadState (const juce::MemoryBlock& block, size_t readSize)
{
    struct Reader
    {
        const juce::MemoryBlock& block;
        size_t readSize, position = 0;
    } reader { block, readSize };

    const clap_istream stream { &reader, [] (const clap_istream* s, void* buffer, uint64_t size) -> int64_t
                                {
                                    auto& r = *static_cast<Reader*> (s->ctx);
                                    // Caps each read at readSize, so the plug-in must keep reading
                                    // until it has everything. Asked for plenty, a block of 10000
                                    // bytes comes in reads of 4096, 4096 and 1808, then 0, which
                                    // marks the end of the stream.
                                    const auto count = std::min ({ (size_t) size, r.readSize, r.block.getSize() - r.position });
                                    std::memcpy (buffer, static_cast<const char*> (r.block.getData()) + r.position, count);
                                    r.position += count;
                                    return (int64_t) count;
                                } };

    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    return state != nullptr && state->load (plugin, &stream);
}

//==============================================================================
void Instance::pumpMainThread (int milliseconds)
{
    const auto* timerSupport = extension<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT);
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    // The body comes before the time check, so even 0 milliseconds gives one full pass.
    do
    {
        // The flag is cleared before the call, so a request made inside on_main_thread() is kept
        // for the next pass.
        if (std::exchange (callbackRequested, false))
            plugin->on_main_thread (plugin);

        // Every registered timer is called once per pass, whatever its period. The loop runs over
        // a copy because on_timer() may register or remove timers, which could invalidate an
        // iterator into the original map.
        if (timerSupport != nullptr)
            for (const auto& [id, period] : std::map<clap_id, uint32_t> (timers))
                timerSupport->on_timer (plugin, id);

        pumpMessages (5); // the window messages of the thread, on Windows
    } while (juce::Time::getMillisecondCounter() < end);
}
} // namespace clap_hosting
