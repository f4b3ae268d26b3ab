# The session model (session/): parsing and timing of session files, in plain C++ so that the
# renderer and the stand-alone app both link it without a JUCE configuration of their own.
add_library (KestrovaSession STATIC session/session.cpp)
target_include_directories (KestrovaSession PUBLIC session)
target_link_libraries (KestrovaSession PRIVATE KestrovaWarnings)
