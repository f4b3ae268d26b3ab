#pragma once

/** The session library: how Kestrova's beat, tone, level and noise bed change over a session,
    read from a text file that people write by hand, shared by every front end that plays or
    renders one. Plain C++17, no JUCE, so any target can link it. Its parts:
*/
#include "session_file.h" // reading session files, and their errors
#include "session_writer.h" // session text that reads back to the same session
#include "set_argument.h" // a setting fixed by the plug-in's parameter ID, as --set gives it
#include "timeline.h" // the settings and the timeline: every value at any time
#include "user_text.h" // times and numbers as people write them, and text quoted in messages
