/*
 * Merges a file's tags with what its file name and folder name tell into one TrackMetadata. The
 * common items are read first, then the ID3 list, then the iTunes list, and a field that already
 * holds a value is not overwritten by a later pass. Names are consulted last, field by field, so a
 * tagged title can stand beside an artist taken from the file name. Size and duration are passed
 * through as given.
 */
#include "import/media_tags.h"

#include <QDir>
#include <QFileInfo>

#include "import/artwork_encoder.h"
#include "import/file_name_tags.h"
#include "import/tag_text.h"

namespace quelto::import {

namespace {

struct CommonValues {
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> genre;
    std::optional<QByteArray> artwork;
    bool undecodableArtwork = false;  // a picture was there, none of them decoded
};

// Each value takes the first usable item of its key; later items are not even looked at.
CommonValues commonPass(const QList<CommonItem>& items)
{
    CommonValues values;
    for (const CommonItem& item : items) {
        // The text keys only choose a target here and share the assignment after the switch.
        // Artwork leaves through continue, so the null pointer is not dereferenced.
        std::optional<QString>* textField = nullptr;
        switch (item.key) {
        case CommonKey::Title: textField = &values.title; break;
        case CommonKey::Artist: textField = &values.artist; break;
        case CommonKey::AlbumName: textField = &values.album; break;
        case CommonKey::Type: textField = &values.genre; break;
        case CommonKey::Artwork:
            // A picture that does not decode leaves artwork empty, so the next one is tried. With
            // a broken picture followed by a good one, the second is kept and the flag is cleared
            // again.
            if (!values.artwork && item.data) {
                values.artwork = jpegData(*item.data);
                values.undecodableArtwork = !values.artwork;
            }
            continue;
        }
        if (!*textField && item.text) {
            *textField = plainTagText(*item.text);
        }
    }
    return values;
}

struct FormatValues {
    std::optional<double> bpm;
    std::optional<QString> key;
    std::optional<QString> label;
    std::optional<qint64> year;
    std::optional<qint64> trackNumber;
    std::optional<QString> genre;
    std::optional<QString> remixers;
};

// Fills `field` from the item's text with `parse` unless it already holds a value.
template <class T, class Parse>
void fillFromText(std::optional<T>& field, const FormatItem& item, Parse parse)
{
    // A parse that yields nothing leaves the field open for a later item, so an unusable frame
    // does not block a usable one.
    if (!field && item.text) {
        field = parse(*item.text);
    }
}

void id3Pass(const QList<FormatItem>& items, FormatValues& v)
{
    for (const FormatItem& item : items) {
        const QString& id = item.identifier;
        if (id == u"id3/TBPM") {
            fillFromText(v.bpm, item, bpmFromText);
        } else if (id == u"id3/TKEY") {
            fillFromText(v.key, item, plainTagText);
        } else if (id == u"id3/TPUB") {
            fillFromText(v.label, item, plainTagText);
        } else if (id == u"id3/TYER" || id == u"id3/TDRC") {
            // Both frames fill the same field, so the one listed first with a usable year wins,
            // whichever of the two it is.
            fillFromText(v.year, item, yearFromText);
        } else if (id == u"id3/TRCK") {
            fillFromText(v.trackNumber, item, trackNumberFromText);
        } else if (id == u"id3/TCON") {
            fillFromText(v.genre, item, genreFromText);
        } else if (id == u"id3/TPE4") {
            fillFromText(v.remixers, item, plainTagText);
        }
    }
}

void itunesPass(const QList<FormatItem>& items, FormatValues& v)
{
    for (const FormatItem& item : items) {
        if (item.identifier == u"tmpo") {
            // A tempo of 0 counts as none, which leaves the field open for a later item or for the
            // file name.
            if (!v.bpm && item.number && *item.number > 0) {  // NaN fails the comparison too
                v.bpm = item.number;
            }
        } else if (item.identifier == u"\u00A9day") {
            fillFromText(v.year, item, yearFromText);
        }
    }
}

}  // namespace

TrackMetadata mergeMediaTags(const MediaTags& tags, const QString& filePath,
                             std::optional<qint64> fileSize, std::optional<double> durationSeconds)
{
    const CommonValues common = commonPass(tags.common);
    if (common.undecodableArtwork) {
        logUndecodableCover(QStringLiteral("tag_artwork"), filePath);
    }
    FormatValues format;
    // Set before the ID3 pass, so that fillFromText finds the field taken and id3/TCON counts only
    // when the common items gave no genre.
    format.genre = common.genre;
    if (tags.id3) {
        id3Pass(*tags.id3, format);
    }
    // Runs after the ID3 pass and so only fills gaps: with id3/TBPM at 124 and tmpo at 125, the
    // BPM is 124.
    if (tags.itunes) {
        itunesPass(*tags.itunes, format);
    }

    const QFileInfo info(filePath);
    // completeBaseName() cuts only the last suffix, so dots inside a name survive: "A - B
    // v1.2.mp3" is parsed as "A - B v1.2".
    const FileNameTags fromName = parseFileName(info.completeBaseName());

    TrackMetadata m;
    m.title = common.title ? common.title : fromName.title;
    m.artist = common.artist ? common.artist : fromName.artist;
    // Album, label, genre, track number and remixers have no fallback from the names and stay
    // absent when the tags lack them.
    m.album = common.album;
    m.label = format.label;
    m.genre = format.genre;
    // Only the folder directly holding the file is looked at: for "/Music/2019/a.mp3" the text
    // parsed is "2019".
    m.year = format.year ? format.year : yearFromFolderName(info.absoluteDir().dirName());
    m.bpm = format.bpm ? format.bpm : fromName.bpm;
    m.musicalKey = format.key ? format.key : fromName.key;
    m.durationSeconds = durationSeconds;
    m.trackNumber = format.trackNumber;
    m.fileSize = fileSize;
    m.artworkJPEGData = common.artwork;
    m.storeId = fromName.storeId;
    m.remixers = format.remixers;
    return m;
}

}  // namespace quelto::import
