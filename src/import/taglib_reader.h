#pragma once

#include <QString>

#include "import/media_tags.h"
#include "platform/result.h"

// The only place that talks to TagLib. It reads the tags of MP3 (ID3v2.2-2.4 and ID3v1), WAV
// (RIFF INFO and an ID3 chunk), AIFF (ID3 chunk) and M4A/MP4 (iTunes atoms) files into
// MediaTags, converting everything to Qt types here.
namespace quelto::import {

// ID3 frames come back verbatim: a version 2.3 "TYER" frame keeps its name and a "TCON" its raw
// text ("(17)Rock"), where TagLib would rename or rewrite them.
//
// Fails only when the file cannot be opened for reading. A file that opens but whose tag
// structure TagLib does not accept yields MediaTags without items (the caller still has the
// file name to go by); so does an extension this reader does not know.
Result<MediaTags> readMediaTags(const QString& path);

}  // namespace quelto::import
