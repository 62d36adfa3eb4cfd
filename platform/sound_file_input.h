// Opening a sound file for the decoding library. Sounds are local files: a
// name with a scheme ("http://", "pipe:", "concat:", "subfile,") names none,
// and only a regular file is opened, through the program's own reads over a
// descriptor, so the library never opens a file, device or address itself.
// Every open the library would make from inside a file (playlists, lists of
// parts, references to other files) is refused.
#pragma once

struct AVFormatContext;

// Whether the name begins with what the decoding library would take for a
// protocol: two or more letters, digits, '+', '-' or '.' before a ':', or
// before a ',' of options that a ':' follows. A drive ("C:"), an absolute
// path or a plain name with a comma is none.
bool VrHasUrlScheme(const char* path);

// The demuxed file, its streams not yet examined; null when the name has a
// scheme, is no regular file or holds nothing the library can demux.
AVFormatContext* VrOpenSoundInput(const char* path);

// Closes what VrOpenSoundInput opened and clears the pointer; null is fine.
void VrCloseSoundInput(AVFormatContext** format);
