/*
 * Loads the Linux build of the plug-in module through dlopen and keeps its factory for as long as
 * the object lives. Construction stops at the first failing step and puts a text in error; the
 * destructor then undoes only the steps that were reached. Tests look at factory before they call
 * create, which does not check it.
 */
#pragma once

#include "module_path.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

/** The built module's shared library, opened and entered as a VST3 host does, with its factory. */
class Vst3Module
{
public:
    Vst3Module()
    {
        const auto library = builtModule().getChildFile ("Contents/x86_64-linux/Kestrova.so");
        /* RTLD_NOW makes an unresolved symbol fail here rather than at the first call, and
           RTLD_LOCAL keeps the module's symbols from being used by libraries loaded later. */
        handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            error = dlerror();
            return;
        }

        using EntryFunction = bool (*) (void*);
        using FactoryFunction = Steinberg::IPluginFactory*(PLUGIN_API*) ();
        auto moduleEntry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));

        /* The order matters: both symbols are known to exist before the module is entered, so a
           failure here never needs ModuleExit. */
        if (moduleEntry == nullptr || getFactory == nullptr || ! moduleEntry (handle))
        {
            error = "the module has no usable ModuleEntry or GetPluginFactory";
            return;
        }

        /* Set before the factory is fetched, so that ModuleExit still runs if the factory comes
           back null. */
        entered = true;
        factory = getFactory();
    }

    ~Vst3Module()
    {
        if (factory != nullptr)
            factory->release();

        using ExitFunction = bool (*)();

        if (entered)
            if (auto moduleExit = reinterpret_cast<ExitFunction> (dlsym (handle, "ModuleExit")))
                moduleExit();

        /* Closing comes last, because the factory's release and ModuleExit both run code inside
           the library. */
        if (handle != nullptr)
            dlclose (handle);
    }

    /** Creates an instance of the class at classIndex through the interface iid, or null. */
    template <typename Interface>
    Interface* create (Steinberg::int32 classIndex, const Steinberg::TUID iid) const
    {
        Steinberg::PClassInfo info;
        void* instance = nullptr;

        /* createInstance needs the class id that getClassInfo fills in, so it runs only after that
           call has succeeded. */
        if (factory->getClassInfo (classIndex, &info) != Steinberg::kResultOk
            || factory->createInstance (info.cid, iid, &instance) != Steinberg::kResultOk)
            return nullptr;

        return static_cast<Interface*> (instance);
    }

    Steinberg::IPluginFactory* factory = nullptr;
    std::string error;

    /* A copy would release the factory and close the handle a second time. */
    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

private:
    void* handle = nullptr;
    bool entered = false;
};
