#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

/** Files by their UTF-8 names and by descriptor. Windows opens files by their UTF-16 names (its
    narrow names are in the ANSI code page, which cannot hold every name), and in binary mode only
    when asked.
*/
namespace platform
{
/** Opens a file to read bytes; null when it cannot be opened. */
std::FILE* openToRead (const std::string& path);

/** Creates or truncates a file to write to; -1 with errno set when it cannot. */
int createToWrite (const std::string& path);

/** Creates a file that does not exist yet, to write to; -1 with errno EEXIST when it exists. */
int createNew (const std::string& path);

/** Opens a file, or a folder where the system can sync one, to sync it; -1 when it cannot. */
int openToSync (const std::string& path);

/** Renames a file over another one, replacing it in one step; false on failure. */
bool renameOver (const std::string& from, const std::string& to);

/** Moves a descriptor's position; false on failure. */
bool seekTo (int descriptor, std::int64_t position);

/** Writes some of the bytes; returns how many, or -1 with errno set. */
long long writeSome (int descriptor, const char* data, std::size_t numBytes);

/** Makes a descriptor's written data durable on its disk; false on failure. */
bool sync (int descriptor);

/** Has the system start writing what it holds of a file to the disk, without waiting, where it
    can: a sync once the file is complete then has little left to wait for.
*/
void startWritingToDisk (int descriptor);

bool closeDescriptor (int descriptor);

/** Why a call on a file failed, for a message ("No space left on device"); a file-size limit
    (ulimit -f) by its name.
*/
std::string errorText (int errorNumber);
} // namespace platform
