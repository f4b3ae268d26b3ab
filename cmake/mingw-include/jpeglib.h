/* libjpeg's header for JUCE's JPEG loader under mingw-w64.

   JUCE includes <jpeglib.h> inside a namespace of its own and then names that namespace's
   `boolean`. With mingw, windows.h (rpcndr.h) has already declared `boolean` globally, so
   libjpeg's jconfig.h leaves out its own typedef and the namespace has none. Declaring it here
   gives the namespace the type libjpeg itself uses, so nothing changes in the library's ABI.
*/
#pragma GCC system_header

#if defined(__MINGW32__) && defined(__cplusplus) && defined(__RPCNDR_H__)
typedef unsigned char boolean;
#endif

#include_next <jpeglib.h>
