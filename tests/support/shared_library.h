/*
 * Wraps LoadLibrary on Windows and dlopen elsewhere behind the same functions and a Handle type,
 * so that callers load a library, look up symbols and unload it with the same code. A null Handle
 * or symbol means failure.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <string>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

/** How each platform opens a plug-in's shared library and finds its symbols, as hosts do. */
namespace shared_library
{
#if JUCE_WINDOWS
using Handle = HMODULE;

inline Handle open (const juce::File& library) { return LoadLibraryW (library.getFullPathName().toWideCharPointer()); }
inline void* symbol (Handle handle, const char* name) { return reinterpret_cast<void*> (GetProcAddress (handle, name)); }
inline void close (Handle handle) { FreeLibrary (handle); }
inline std::string lastError() { return "LoadLibrary failed with error " + std::to_string (GetLastError()); }
#else
using Handle = void*;

inline Handle open (const juce::File& library) { return dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL); }
inline void* symbol (Handle handle, const char* name) { return dlsym (handle, name); }
inline void close (Handle handle) { dlclose (handle); }
// dlerror returns null when no error is pending, which std::string cannot take, and reading the
// error clears it: call this once, straight after a failure.
inline std::string lastError() { return dlerror(); }
#endif
} // namespace shared_library
