#pragma once

#include "module_path.h"

#include <pluginterfaces/base/ipluginbase.h>

#if JUCE_WINDOWS
#define NOMINMAX
#include <windows.h>
#else
#include <dlfcn.h>
#endif

/** How each platform opens a VST3 module's library and enters it, as the VST3 SDK's hosting does. */
namespace module_library
{
#if JUCE_WINDOWS
using Handle = HMODULE;
inline const char* const pathInBundle = "Contents/x86_64-win/Kestrova.vst3";

inline Handle open (const juce::File& library) { return LoadLibraryW (library.getFullPathName().toWideCharPointer()); }
inline void* symbol (Handle handle, const char* name) { return reinterpret_cast<void*> (GetProcAddress (handle, name)); }
inline void close (Handle handle) { FreeLibrary (handle); }
inline std::string lastError() { return "LoadLibrary failed with error " + std::to_string (GetLastError()); }

inline bool enter (Handle handle)
{
    auto initDll = reinterpret_cast<bool (*)()> (symbol (handle, "InitDll"));
    return initDll != nullptr && initDll();
}

inline const char* const exitName = "ExitDll";
#else
using Handle = void*;
inline const char* const pathInBundle = "Contents/x86_64-linux/Kestrova.so";

inline Handle open (const juce::File& library) { return dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL); }
inline void* symbol (Handle handle, const char* name) { return dlsym (handle, name); }
inline void close (Handle handle) { dlclose (handle); }
inline std::string lastError() { return dlerror(); }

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
            error = module_library::lastError();
            return;
        }

        using FactoryFunction = Steinberg::IPluginFactory*(PLUGIN_API*) ();
        auto getFactory = reinterpret_cast<FactoryFunction> (module_library::symbol (handle, "GetPluginFactory"));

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
