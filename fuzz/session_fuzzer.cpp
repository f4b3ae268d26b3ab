// libFuzzer target for the session writer: every text the reader accepts is written again, and
// the written text must read back to the same session and write itself again unchanged.

#include "session.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace
{
void require (bool condition, const char* failure, const std::string& text)
{
    if (! condition)
    {
        std::fprintf (stderr, "session fuzzer: %s\n--- written:\n%s---\n", failure, text.c_str());
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto read = session::parse (std::string_view (reinterpret_cast<const char*> (data), size), "fuzz.kses");

    if (! read)
        return 0;

    const auto written = session::write (*read.session);
    const auto readBack = session::parse (written, "written.kses");
    require (readBack.session.has_value(), ("the written text does not read: " + readBack.error).c_str(), written);
    require (*readBack.session == *read.session, "the written text reads back to another session", written);
    require (session::write (*readBack.session) == written, "writing the session again gives another text", written);
    return 0;
}
