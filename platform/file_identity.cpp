/*
 * Asks the system for a pair of numbers that identifies a file, so that two paths can be compared
 * by the file they lead to.
 */
#include "file_identity.h"

#ifdef _WIN32
#include "windows_text.h"
#else
#include <sys/stat.h>
#endif

namespace platform
{
std::optional<std::pair<std::uint64_t, std::uint64_t>> fileIdentity (const std::string& path)
{
#ifdef _WIN32
    // Asking for no access and sharing everything lets this query a file that others have open;
    // the backup flag is needed to open folders.
    const auto handle = CreateFileW (wide (path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;

    BY_HANDLE_FILE_INFORMATION info {};
    const auto known = GetFileInformationByHandle (handle, &info) != 0;
    CloseHandle (handle);

    if (! known)
        return std::nullopt;

    return std::pair { (std::uint64_t) info.dwVolumeSerialNumber, ((std::uint64_t) info.nFileIndexHigh << 32) | info.nFileIndexLow };
#else
    struct stat status
    {
    };

    // stat follows symbolic links, so a link yields the identity of its target.
    if (::stat (path.c_str(), &status) != 0)
        return std::nullopt;

    return std::pair { (std::uint64_t) status.st_dev, (std::uint64_t) status.st_ino };
#endif
}
} // namespace platform
