/*
 * Reads the arguments as UTF-8 and prepares the standard streams, once for Windows and once for
 * POSIX systems. Both halves define the same functions, so callers need no conditions of their
 * own.
 */
#include "console.h"

#include <algorithm>
#include <cstdio>

#ifdef _WIN32
#include "windows_text.h"

#include <io.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace platform
{
#ifdef _WIN32
std::vector<std::string> arguments (int, char*[])
{
    std::vector<std::string> result;
    int count = 0;

    // The list is a single allocation that LocalFree releases; if it is null, the result stays
    // empty.
    if (auto** list = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            result.push_back (utf8 (list[i]));

        LocalFree (list);
    }

    return result;
}

void prepareStandardStreams() { SetConsoleOutputCP (CP_UTF8); }

void printToParentConsole()
{
    // This fails when the parent has no console, for example, and the streams then stay as they
    // are.
    if (AttachConsole (ATTACH_PARENT_PROCESS) == 0)
        return;

    // A negative number means the stream has no output; a redirected one has a valid number and is
    // kept.
    if (_fileno (stdout) < 0)
        std::freopen ("CONOUT$", "w", stdout);

    if (_fileno (stderr) < 0)
        std::freopen ("CONOUT$", "w", stderr);

    SetConsoleOutputCP (CP_UTF8);
}

bool standardErrorIsTerminal() { return ::_isatty (2) != 0; }
int terminalColumns() { return 80; }
#else
std::vector<std::string> arguments (int argc, char* argv[])
{
    // With an argc of 0 both ends of the range coincide, so the result is empty.
    return std::vector<std::string> (argv + std::min (argc, 1), argv + argc);
}

void prepareStandardStreams()
{
    for (const auto stream : { STDOUT_FILENO, STDERR_FILENO })
    {
        if (::fcntl (stream, F_GETFD) >= 0)
            continue;

        const auto placeholder = ::open ("/dev/null", O_RDONLY);

        // open returns the lowest free number. If only standard output is closed, that is 1,
        // already the right place, and it must stay open; if standard input is closed too, it is
        // 0, which is copied to 1 and then closed.
        if (placeholder >= 0 && placeholder != stream)
        {
            ::dup2 (placeholder, stream);
            ::close (placeholder);
        }
    }
}

void printToParentConsole() {}

bool standardErrorIsTerminal() { return ::isatty (STDERR_FILENO) == 1; }

int terminalColumns()
{
    winsize size {};

    if (::ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;

    return 80;
}
#endif
} // namespace platform
