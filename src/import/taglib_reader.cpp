/*
 * Reads the tags of an audio file through TagLib into one MediaTags value. The file name's
 * extension picks the TagLib class, a shared step checks that the file opened and is valid, and a
 * reader for that format then appends what it finds. Title, artist, album and artwork go to the
 * common list, while format items keep the names of their own format. Items are appended in
 * reading order, so the order of the append calls decides which source comes first. Texts and
 * pictures are copied out, because the TagLib objects end with the call.
 */
#include "import/taglib_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavfile.h>
#include <taglib/xingheader.h>

#include "platform/logger.h"

namespace quelto::import {

namespace {

// Not a valid frame name (frame names are A-Z and 0-9), so no file can hold it.
const TagLib::ByteVector kVerbatimGenreId("T#CN", 4);

// TagLib renames a version 2.3 "TYER" frame to "TDRC" and rewrites "TCON" texts ("(17)Rock"
// becomes "Rock", "(17)" becomes "17"). Our rules need the frames as written, so this factory
// keeps TYER as it is and moves TCON aside under a name that escapes the rewrite.
template <class MemberFunction>
struct FirstParameter;
// Matches a pointer to a const member function with one parameter and yields that parameter's
// type. The primary template has no body, so a hook of another shape stops the build.
template <class Result, class Class, class Parameter>
struct FirstParameter<Result (Class::*)(Parameter) const> {
    using type = Parameter;
};

class VerbatimFrameFactory final : public TagLib::ID3v2::FrameFactory {
    // TagLib keeps the frame header type out of reach of subclasses by name; take it from the
    // signature of the hook instead.
    using HeaderPointer = FirstParameter<decltype(&VerbatimFrameFactory::updateFrame)>::type;

public:
    VerbatimFrameFactory() = default;
    ~VerbatimFrameFactory() override = default;
    VerbatimFrameFactory(const VerbatimFrameFactory&) = delete;
    VerbatimFrameFactory& operator=(const VerbatimFrameFactory&) = delete;

protected:
    // TagLib calls this on a frame's header before it builds the frame; false makes it keep the
    // frame as an unknown one.
    bool updateFrame(HeaderPointer header) const override
    {
        // Returning before the base class is called is what saves the frame from being renamed.
        if (header->version() == 3 && header->frameID() == "TYER") {
            return true;
        }
        if (!FrameFactory::updateFrame(header)) {
            return false;
        }
        // Checked after the base class has run, since that turns the version 2.2 name "TCO" into
        // "TCON", and both must be moved. The new name still begins with "T", so TagLib goes on to
        // build a text frame.
        if (header->frameID() == "TCON") {
            header->setFrameID(kVerbatimGenreId);
        }
        return true;
    }
};

QString toQString(const TagLib::String& text)
{
    // toCString returns a buffer that belongs to the TagLib string; fromUtf8 copies it.
    return QString::fromUtf8(text.toCString(true));
}

QByteArray toBytes(const TagLib::ByteVector& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Multi-valued text (ID3v2.4 lists, several MP4 strings) as one text.
QString joinedText(const TagLib::StringList& list)
{
    QStringList parts;
    for (const TagLib::String& s : list) {
        // Empty parts are dropped so that they leave no stray separator: "Rock", "" and "Pop" give
        // "Rock, Pop".
        if (!s.isEmpty()) {
            parts.append(toQString(s));
        }
    }
    return parts.join(QStringLiteral(", "));
}

void appendCommonText(MediaTags& out, CommonKey key, const QString& text)
{
    out.common.append(CommonItem{key, text, std::nullopt});
}

QList<FormatItem>& id3Items(MediaTags& out)
{
    // Reuses the list an earlier tag began; a second emplace() would throw away the ID3v2 items
    // when ID3v1 follows.
    return out.id3 ? *out.id3 : out.id3.emplace();
}

void appendId3v2(const TagLib::ID3v2::Tag& tag, MediaTags& out)
{
    QList<FormatItem>& items = id3Items(out);
    for (const TagLib::ID3v2::Frame* frame : tag.frameList()) {
        if (const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
            out.common.append(CommonItem{CommonKey::Artwork, std::nullopt, toBytes(picture->picture())});
            continue;
        }
        const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frame);
        // User text frames (TXXX) derive from the text frame class, so the first cast accepts them
        // too. They are left out here, as their description would be joined into the value.
        if (text == nullptr
            || dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(frame) != nullptr) {
            continue;
        }
        const TagLib::ByteVector id = frame->frameID();
        // Undoes the factory's renaming: a "(17)Rock" frame comes out as "id3/TCON" with its
        // brackets intact, the form genreFromText takes apart.
        const QString name = id == kVerbatimGenreId
            ? QStringLiteral("TCON")
            : QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size()));
        const QString value = joinedText(text->fieldList());
        if (name == u"TIT2") {
            appendCommonText(out, CommonKey::Title, value);
        } else if (name == u"TPE1") {
            appendCommonText(out, CommonKey::Artist, value);
        } else if (name == u"TALB") {
            appendCommonText(out, CommonKey::AlbumName, value);
        }
        items.append(FormatItem{QStringLiteral("id3/") + name, value, std::nullopt});
    }
}

// An ID3v1 tag counts after the ID3v2 frames: it only fills what they leave open.
void appendId3v1(const TagLib::ID3v1::Tag& tag, MediaTags& out)
{
    appendCommonText(out, CommonKey::Title, toQString(tag.title()));
    appendCommonText(out, CommonKey::Artist, toQString(tag.artist()));
    appendCommonText(out, CommonKey::AlbumName, toQString(tag.album()));
    QList<FormatItem>& items = id3Items(out);
    // TagLib gives 0 for a year or track that is not set, so 0 adds no item.
    if (tag.year() > 0) {
        items.append(FormatItem{QStringLiteral("id3/TYER"), QString::number(tag.year()), std::nullopt});
    }
    if (tag.track() > 0) {
        items.append(FormatItem{QStringLiteral("id3/TRCK"), QString::number(tag.track()), std::nullopt});
    }
    // ID3v1 stores a genre number, which TagLib gives as a name. The item is added even when that
    // name is empty.
    items.append(FormatItem{QStringLiteral("id3/TCON"), toQString(tag.genre()), std::nullopt});
}

// WAV and AIFF files keep their ID3 tag in a chunk; TagLib parses it with its own frame
// factory, so the chunk is parsed again here with ours.
template <class Base>
class ChunkedFile final : public Base {
public:
    // The false skips the audio properties, which are not used for these formats.
    explicit ChunkedFile(TagLib::FileName name) : Base(name, false) {}

    // The chunk accessors are protected in TagLib's RIFF class, which is why this has to be a
    // subclass. Only the first ID3 chunk is read.
    void appendId3Chunk(MediaTags& out)
    {
        for (unsigned int i = 0; i < this->chunkCount(); ++i) {
            const TagLib::ByteVector name = this->chunkName(i);
            if (name == "ID3 " || name == "id3 ") {
                const VerbatimFrameFactory factory;
                // The constructor parses the frames at once, through the factory declared before
                // it.
                const TagLib::ID3v2::Tag tag(this, this->chunkOffset(i), &factory);
                appendId3v2(tag, out);
                return;
            }
        }
    }
};

void appendRiffInfo(const TagLib::RIFF::Info::Tag& tag, MediaTags& out)
{
    // fieldListMap() returns by value, so one local copy is kept: find() and end() must refer to
    // the same map.
    const TagLib::RIFF::Info::FieldListMap fields = tag.fieldListMap();
    const std::pair<const char*, CommonKey> keys[] = {
        {"INAM", CommonKey::Title}, {"IART", CommonKey::Artist},
        {"IPRD", CommonKey::AlbumName}, {"IGNR", CommonKey::Type},
    };
    for (const auto& [id, key] : keys) {
        const auto it = fields.find(TagLib::ByteVector(id, 4));
        if (it != fields.end()) {
            appendCommonText(out, key, toQString(it->second));
        }
    }
}

void appendMp4(const TagLib::MP4::Tag& tag, MediaTags& out)
{
    // The list is made even when the tag holds no items, so an empty list differs from an absent
    // one.
    QList<FormatItem>& items = out.itunes.emplace();
    const TagLib::MP4::ItemMap& map = tag.itemMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString key = toQString(it->first);
        const TagLib::MP4::Item& item = it->second;
        // One "covr" item can hold several pictures; each becomes an artwork entry of its own and
        // none a format item.
        if (key == u"covr") {
            for (const TagLib::MP4::CoverArt& art : item.toCoverArtList()) {
                out.common.append(CommonItem{CommonKey::Artwork, std::nullopt, toBytes(art.data())});
            }
            continue;
        }
        // An item that is neither a tempo nor text, such as a track number pair, is still listed,
        // with its key alone.
        FormatItem formatItem{key, std::nullopt, std::nullopt};
        if (key == u"tmpo") {
            formatItem.number = item.toInt();
        } else if (!item.toStringList().isEmpty()) {
            formatItem.text = joinedText(item.toStringList());
        }
        if (formatItem.text) {
            // TagLib's key begins with the byte 0xA9 read as Latin-1, which is the character
            // U+00A9 after conversion.
            if (key == u"\u00A9nam") {
                appendCommonText(out, CommonKey::Title, *formatItem.text);
            } else if (key == u"\u00A9ART") {
                appendCommonText(out, CommonKey::Artist, *formatItem.text);
            } else if (key == u"\u00A9alb") {
                appendCommonText(out, CommonKey::AlbumName, *formatItem.text);
            } else if (key == u"\u00A9gen") {
                appendCommonText(out, CommonKey::Type, *formatItem.text);
            }
        }
        items.append(std::move(formatItem));
    }
}

// The length of an MP3 that opens with a Xing, Info or VBRI header: the header counts the frames,
// so the length is exact, where without one only a scan of the packets gives it.
std::optional<double> statedMpegSeconds(TagLib::MPEG::File& file)
{
    const TagLib::MPEG::Properties* properties = file.audioProperties();
    if (!properties) {
        return std::nullopt;
    }
    const TagLib::MPEG::XingHeader* header = properties->xingHeader();
    // Without a frame count TagLib's length is an estimate from the bit rate, so none is given.
    if (!header || !header->isValid() || header->totalFrames() == 0
        || properties->lengthInMilliseconds() <= 0) {
        return std::nullopt;
    }
    // Dividing by 1000.0 keeps the fraction: 215040 ms gives 215.04, not 215.
    return properties->lengthInMilliseconds() / 1000.0;
}

enum class Kind { Mpeg, Wav, Aiff, Mp4, Other };

Kind kindOf(const QString& path)
{
    // Only the part after the last dot counts, in any case: "mix.v2.MP3" is Mpeg. The content is
    // not looked at.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"mp3") {
        return Kind::Mpeg;
    }
    if (ext == u"wav" || ext == u"wave") {
        return Kind::Wav;
    }
    if (ext == u"aif" || ext == u"aiff" || ext == u"aifc") {
        return Kind::Aiff;
    }
    if (ext == u"m4a" || ext == u"mp4" || ext == u"m4b") {
        return Kind::Mp4;
    }
    return Kind::Other;
}

Error cannotOpen(const QString& path)
{
    return Error{QStringLiteral("media"), 1,
                 QStringLiteral("Cannot open \u201C%1\u201D to read its tags").arg(QFileInfo(path).fileName()),
                 false};
}

// What every TagLib file type shares: a file that does not open is an error, one whose structure
// TagLib refuses has no tags; otherwise `read` collects them.
template <class File, class Read>
Result<MediaTags> readOpened(File& file, const QString& path, Read read)
{
    // Tested before validity, so that a file that could not be opened is not taken for one without
    // tags.
    if (!file.isOpen()) {
        return fail(cannotOpen(path));
    }
    MediaTags out;
    // This is a success with empty tags, not an error: the caller gets a value it can fill from
    // the file name.
    if (!file.isValid()) {
        Logger::imports().notice(QStringLiteral("%1: tags not readable, using the file name")
                                     .arg(QFileInfo(path).fileName()));
        return out;
    }
    read(file, out);
    return out;
}

}  // namespace

Result<MediaTags> readMediaTags(const QString& path)
{
    // Kept in a variable because the TagLib constructors below take a bare pointer into these
    // bytes.
    const QByteArray name = QFile::encodeName(path);
    switch (kindOf(path)) {
    case Kind::Mpeg: {
        // Declared before the file, which keeps a pointer to it, and so destroyed after it.
        VerbatimFrameFactory factory;
        // The true has the audio properties read, which statedMpegSeconds needs.
        TagLib::MPEG::File file(name.constData(), &factory, true);
        return readOpened(file, path, [](TagLib::MPEG::File& f, MediaTags& out) {
            // ID3v2Tag() can return an empty tag object for a file that has none; the test keeps
            // that from creating an ID3 list.
            if (f.hasID3v2Tag()) {
                appendId3v2(*f.ID3v2Tag(), out);
            }
            if (f.hasID3v1Tag()) {
                appendId3v1(*f.ID3v1Tag(), out);
            }
            out.headerDurationSeconds = statedMpegSeconds(f);
        });
    }
    case Kind::Wav: {
        ChunkedFile<TagLib::RIFF::WAV::File> file(name.constData());
        return readOpened(file, path, [](auto& f, MediaTags& out) {
            // The ID3 chunk goes first, so its common texts stand before those of the INFO chunk.
            f.appendId3Chunk(out);
            if (f.hasInfoTag()) {
                appendRiffInfo(*f.InfoTag(), out);
            }
        });
    }
    case Kind::Aiff: {
        ChunkedFile<TagLib::RIFF::AIFF::File> file(name.constData());
        return readOpened(file, path, [](auto& f, MediaTags& out) { f.appendId3Chunk(out); });
    }
    case Kind::Mp4: {
        TagLib::MP4::File file(name.constData(), false);
        return readOpened(file, path, [](TagLib::MP4::File& f, MediaTags& out) {
            if (f.hasMP4Tag()) {
                appendMp4(*f.tag(), out);
            }
        });
    }
    // Files of other kinds are never opened here, so even a missing one gives empty tags instead
    // of an error.
    case Kind::Other:
        break;
    }
    return MediaTags{};
}

}  // namespace quelto::import
