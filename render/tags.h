#pragma once

#include "output_format.h"
#include "render_options.h"

namespace render
{
/** What a rendered file says about itself in its metadata, so that a listener's player shows
    what it is: the title names the session (or the fixed settings), the comment every setting
    the file was rendered with, and the software the renderer.
*/
struct Tags
{
    juce::String title, comment, software;
};

Tags tagsFor (const RenderOptions&);

/** The metadata the writer of a format stores: WAV INFO (INAM, ICMT, ISFT), Vorbis or Opus
    comments (TITLE, COMMENT, ENCODER), or MP3's ID3v2 frames (TIT2, COMM, TSSE, from TITLE,
    COMMENT and ENCODER). Empty for FLAC: see addFlacComments().
*/
juce::StringPairArray writerMetadata (OutputFormat, const Tags&);

/** FLAC files: JUCE's writer stores no metadata, so the Vorbis comments (TITLE, COMMENT,
    ENCODER) are added to the finished file. False when the file cannot be changed.
*/
bool addFlacComments (const juce::File&, const Tags&);
} // namespace render
