#include "file_identity.h"

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace platform
{
std::optional<std::pair<juce::uint64, juce::uint64>> fileIdentity (const juce::File& file)
{
#if JUCE_WINDOWS
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;

    BY_HANDLE_FILE_INFORMATION info {};
    const auto known = GetFileInformationByHandle (handle, &info) != 0;
    CloseHandle (handle);

    if (! known)
        return std::nullopt;

    return std::pair { (juce::uint64) info.dwVolumeSerialNumber, ((juce::uint64) info.nFileIndexHigh << 32) | info.nFileIndexLow };
#else
    struct stat status
    {
    };

    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return std::nullopt;

    return std::pair { (juce::uint64) status.st_dev, (juce::uint64) status.st_ino };
#endif
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    const auto first = fileIdentity (a);
    return first.has_value() && first == fileIdentity (b);
}
} // namespace platform
