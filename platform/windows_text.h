#pragma once

// Windows only: text between the product's UTF-8 and the system's UTF-16.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <string>

namespace platform
{
inline std::wstring wide (const std::string& utf8Text) { return std::filesystem::u8path (utf8Text).wstring(); }

inline std::string utf8 (const wchar_t* text)
{
    const auto size = WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);

    if (size <= 1)
        return {};

    std::string result ((std::size_t) size, '\0');
    WideCharToMultiByte (CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.resize ((std::size_t) size - 1); // the terminating zero
    return result;
}
} // namespace platform
