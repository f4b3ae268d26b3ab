/*
 * Wraps the file calls of Windows and POSIX behind one set of functions, with failure told by the
 * return value. The create functions give a descriptor that writeSome, seekTo and sync work on
 * until closeDescriptor ends it. errorText words an errno value, so callers must read errno before
 * another call changes it.
 */
#include "files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

#ifdef _WIN32
#include "windows_text.h"

#include <io.h>
#include <sys/stat.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace platform
{
#ifdef _WIN32
std::FILE* openToRead (const std::string& path)
{
    return ::_wfopen (wide (path).c_str(), L"rb");
}

int createToWrite (const std::string& path)
{
    // Binary mode keeps line feeds from being expanded to two bytes, and no child process inherits
    // the descriptor.
    return ::_wopen (wide (path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int createNew (const std::string& path)
{
    // _O_EXCL makes the check for an existing file and its creation one step, so two programs
    // cannot both succeed.
    return ::_wopen (wide (path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

// A folder cannot be opened here, and NTFS journals the renames in it.
int openToSync (const std::string& path) { return ::_wopen (wide (path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT); }

// As JUCE's File::replaceFileIn: ReplaceFile keeps the replaced file's attributes.
bool renameOver (const std::string& from, const std::string& to)
{
    const auto source = wide (from), target = wide (to);

    // ReplaceFileW needs an existing target, so a new name takes a plain move.
    if (GetFileAttributesW (target.c_str()) == INVALID_FILE_ATTRIBUTES)
        return MoveFileW (source.c_str(), target.c_str()) != 0;

    return ReplaceFileW (target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS | 4 /* REPLACEFILE_IGNORE_ACL_ERRORS */, nullptr, nullptr) != 0;
}

// Its lseek takes 32-bit offsets, _lseeki64 64-bit ones; _write takes an unsigned count; _commit
// flushes a file opened for writing.
bool seekTo (int descriptor, std::int64_t position) { return ::_lseeki64 (descriptor, position, SEEK_SET) >= 0; }
// The cap keeps the count within the unsigned parameter and the int that _write returns. A request
// for 3 GiB writes at most 1 GiB, and the caller must go on with the rest.
long long writeSome (int descriptor, const char* data, std::size_t numBytes) { return ::_write (descriptor, data, (unsigned int) std::min (numBytes, std::size_t (1) << 30)); }
bool sync (int descriptor) { return ::_commit (descriptor) == 0; }
// Does nothing here, which leaves all the waiting to sync.
void startWritingToDisk (int) {}
bool closeDescriptor (int descriptor) { return ::_close (descriptor) == 0; }
std::string errorText (int errorNumber) { return std::strerror (errorNumber); }
#else
std::FILE* openToRead (const std::string& path)
{
    return std::fopen (path.c_str(), "rb");
}
int createToWrite (const std::string& path) { return ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); }
// The umask takes its bits from the mode: 0666 becomes 0644 under 022 and 0664 under 002.
int createNew (const std::string& path) { return ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
// Read-only, because a folder cannot be opened for writing, and fsync accepts such a descriptor.
int openToSync (const std::string& path) { return ::open (path.c_str(), O_RDONLY | O_CLOEXEC); }
// rename replaces the target atomically but fails across file systems, so both names must be on
// the same one.
bool renameOver (const std::string& from, const std::string& to) { return ::rename (from.c_str(), to.c_str()) == 0; }

bool seekTo (int descriptor, std::int64_t position) { return ::lseek (descriptor, (off_t) position, SEEK_SET) >= 0; }
// May write fewer bytes than asked, so callers have to loop.
long long writeSome (int descriptor, const char* data, std::size_t numBytes) { return ::write (descriptor, data, numBytes); }
bool sync (int descriptor) { return ::fsync (descriptor) == 0; }

// An offset and length of 0 cover the whole file. This is only a hint, so its result is ignored,
// and durability still needs sync.
void startWritingToDisk (int descriptor)
{
#if defined(__linux__)
    ::sync_file_range (descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void) descriptor;
#endif
}

bool closeDescriptor (int descriptor) { return ::close (descriptor) == 0; }

std::string errorText (int errorNumber)
{
    rlimit limit {};

    // EFBIG can also come from the file system's own maximum, so the limit is named only when one
    // is set.
    if (errorNumber == EFBIG && ::getrlimit (RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return "the file is larger than the size limit (ulimit -f)";

    return std::strerror (errorNumber);
}
#endif
} // namespace platform
