/*
 * Loads the built plug-in module for a test and holds its factory, with the platform differences
 * kept in a namespace of their own. The constructor opens the library, finds the factory function,
 * runs the entry function and only then asks for the factory; the destructor undoes this in
 * reverse. Callers check factory for null first, since create uses it unchecked.
 */
#pragma once

#include "module_path.h"
#include "shared_library.h"

#include <pluginterfaces/base/ipluginbase.h>

/** How each platform enters a VST3 module's library, as the VST3 SDK's hosting does. */
namespace module_library
{
using namespace shared_library;

#if JUCE_WINDOWS
inline const char* const pathInBundle = "Contents/x86_64-win/Kestrova.vst3";

inline bool enter (Handle handle)
{
    auto initDll = reinterpret_cast<bool (*)()> (symbol (handle, "InitDll"));
    return initDll != nullptr && initDll();
}

inline const char* const exitName = "ExitDll";
#else
inline const char* const pathInBundle = "Contents/x86_64-linux/Kestrova.so";

// The Linux entry function takes the handle from dlopen, where the Windows one takes no argument.
// A missing symbol gives the same false as a refusal.
inline bool enter (Handle handle)
{
    auto moduleEntry = reinterpret_cast<bool (*) (void*)> (symbol (handle, "ModuleEntry"));
    return moduleEntry != nullptr && moduleEntry (handle);
}

inline const char* const exitName = "ModuleExit";
#endif
} // namespace module_library

/** The built module's shared library, opened and entered as a VST3 host does, with its factory. */
class Vst3Module
{
public:
    Vst3Module()
    {
        handle = module_library::open (builtModule().getChildFile (module_library::pathInBundle));

        if (handle == nullptr)
        {
            // Read at once, because a later system call could replace the pending error.
            error = module_library::lastError();
            return;
        }

        using FactoryFunction = Steinberg::IPluginFactory*(PLUGIN_API*) ();
        auto getFactory = reinterpret_cast<FactoryFunction> (module_library::symbol (handle, "GetPluginFactory"));

        // The factory function is checked first, so a module without it is never entered and needs
        // no exit call. The handle stays open on this path until the destructor closes it.
        if (getFactory == nullptr || ! module_library::enter (handle))
        {
            error = "the module has no usable entry function or GetPluginFactory";
            return;
        }

        entered = true;
        factory = getFactory();
    }

    ~Vst3Module()
    {
        // The factory's code lives in the library, so it is released before the exit function runs
        // and the library is unloaded.
        if (factory != nullptr)
            factory->release();

        using ExitFunction = bool (*)();

        if (entered)
            if (auto moduleExit = reinterpret_cast<ExitFunction> (module_library::symbol (handle, module_library::exitName)))
                moduleExit();

        if (handle != nullptr)
            module_library::close (handle);
    }

    /** Creates an instance of the class at classIndex through the interface iid, or null. */
    template <typename Interface>
    Interface* create (Steinberg::int32 classIndex, const Steinberg::TUID iid) const
    {
        Steinberg::PClassInfo info;
        void* instance = nullptr;

        if (factory->getClassInfo (classIndex, &info) != Steinberg::kResultOk
            || factory->createInstance (info.cid, iid, &instance) != Steinberg::kResultOk)
            return nullptr;

        // The cast holds only if Interface is the type that iid names. The caller owns the
        // returned reference and must release it while this module is still loaded.
        return static_cast<Interface*> (instance);
    }

    Steinberg::IPluginFactory* factory = nullptr;
    std::string error;

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

private:
    module_library::Handle handle = nullptr;
    bool entered = false;
};
