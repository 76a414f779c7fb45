/*
 * Reads a file's tags from the text ffmpeg prints on standard error, and its cover from a second
 * ffmpeg run that copies the picture to standard output. readFlac() leads: it mends and decodes
 * the text, has parseFFmpegTags() turn it into a map and buildFlacMetadata() into metadata, then
 * adds the cover. A missing ffmpeg, a run that returns an error and a cancellation seen after the
 * tags are failures; a timeout or text that is not UTF-8 still gives the title and size of
 * fallbackMetadata().
 */
#include "import/ffmpeg_tag_reader.h"

#include <initializer_list>

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include "platform/logger.h"
#include "import/artwork_encoder.h"
#include "platform/bounded_process.h"
#include "import/file_name_tags.h"
#include "import/media_file_info.h"
#include "import/metadata_error.h"
#include "import/tag_text.h"
#include "platform/ffmpeg_locator.h"

namespace quelto::import {

namespace {

bool isNewline(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

// The views point into `text`, which has to outlive them. "\r\n" counts as two breaks, so "a\r\nb"
// gives "a", "" and "b"; parseFFmpegTags() skips the empty one.
QList<QStringView> splitLines(const QString& text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNewline(text[i])) {
            lines.append(QStringView(text).sliced(start, i - start));
            start = i + 1;
        }
    }
    lines.append(QStringView(text).sliced(start));
    return lines;
}

QStringView dropLeadingBlanks(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) {
        ++i;
    }
    return line.sliced(i);
}

// The value of the first of `keys` that the map holds.
std::optional<QString> firstOf(const QHash<QString, QString>& tags, std::initializer_list<const char16_t*> keys)
{
    for (const char16_t* key : keys) {
        const auto it = tags.constFind(QString::fromUtf16(key));
        if (it != tags.constEnd()) {
            return *it;
        }
    }
    return std::nullopt;
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// How many bytes the UTF-8 sequence that `lead` starts has; 0 when it starts none.
int sequenceLength(unsigned char lead)
{
    // 0xC0 and 0xC1 could only start overlong forms, and bytes from 0xF5 up lie beyond Unicode, so
    // neither counts as a lead. ASCII gives 0 too, which keeps it from ever looking cut.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// ffmpeg prints at most 255 bytes of each line of a tag value and drops the rest, so a long
// value in a script of several bytes per character can end in the first bytes of one. Such a
// cut character, at the end of a line (or before the one space ffmpeg prints for a carriage
// return), is removed; any other byte that is not UTF-8 is left for the decoder to refuse.
QByteArray withoutCutCharacters(const QByteArray& output)
{
    QByteArray mended;
    mended.reserve(output.size());
    qsizetype start = 0;
    // The bound includes output.size(), so output that ends in a newline takes one more pass over
    // an empty last line and leaves by the break.
    while (start <= output.size()) {
        qsizetype newline = output.indexOf('\n', start);
        const bool last = newline < 0;
        if (last) {
            newline = output.size();
        }
        QByteArrayView line(output.constData() + start, newline - start);
        QByteArrayView tail;
        if (line.endsWith(' ')) {
            tail = line.last(1);
            line.chop(1);
        }
        // The lead byte of the last sequence, if it is among the last three bytes.
        qsizetype lead = line.size() - 1;
        // A line ending in E3 81 steps back to E3, which needs 3 bytes and has 2, so both go; E3
        // 81 82 is whole and stays. Three bytes back are enough, as a cut character has at most
        // three; a whole four-byte one has its lead further back and is left alone.
        while (lead >= 0 && lead >= line.size() - 3 &&
               isContinuation(static_cast<unsigned char>(line[lead]))) {
            --lead;
        }
        if (lead >= 0 && lead >= line.size() - 3) {
            const int needed = sequenceLength(static_cast<unsigned char>(line[lead]));
            if (needed > line.size() - lead) {
                line.truncate(lead);
            }
        }
        mended.append(line);
        mended.append(tail);
        if (last) {
            break;
        }
        mended.append('\n');
        start = newline + 1;
    }
    return mended;
}

}  // namespace

FfmpegLookup systemFfmpegLookup()
{
    return [] {
        const Result<QString> path = FfmpegLocator::locate();
        return path ? std::optional<QString>(*path) : std::nullopt;
    };
}

QHash<QString, QString> parseFFmpegTags(const QString& errorOutput)
{
    QHash<QString, QString> tags;
    const QList<QStringView> lines = splitLines(errorOutput);
    qsizetype i = 0;
    // Without a "Metadata:" line this runs to the end, the loop below does not start and the map
    // is empty.
    while (i < lines.size() && !lines[i].contains(u"Metadata:")) {
        ++i;
    }
    for (++i; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        const QStringView trimmed = dropLeadingBlanks(line);
        if (trimmed.isEmpty()) {
            continue;
        }
        // These lines can be indented like tags, so the indentation test below would not stop at
        // them. Stopping here keeps the tags of single streams, printed further down, out of the
        // map.
        if (trimmed.startsWith(u"Duration:") || trimmed.startsWith(u"Stream ")
            || trimmed.startsWith(u"Input #")) {
            break;
        }
        if (!line.startsWith(u' ') && !line.startsWith(u'\t')) {
            break;
        }
        // The first colon splits the line, so "  title : Intro: Part 2" gives the key "title" and
        // the value "Intro: Part 2".
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) {
            continue;
        }
        const QString key = line.left(colon).trimmed().toString().toLower();
        const QString value = line.sliced(colon + 1).trimmed().toString();
        // A further line of a long value is printed with nothing before its colon and is dropped
        // here, so only the first line of the value is kept. When a key comes twice, the later
        // value replaces the earlier one.
        if (!key.isEmpty() && !value.isEmpty()) {
            tags.insert(key, value);
        }
    }
    return tags;
}

TrackMetadata buildFlacMetadata(const QHash<QString, QString>& tags, const QString& path,
                                const CancelToken& cancel)
{
    const QString fileName = QFileInfo(path).completeBaseName();
    const FileNameTags fromName = parseFileName(fileName);

    TrackMetadata m;
    m.fileSize = fileSizeOf(path);
    m.title = firstOf(tags, {u"title"});
    if (!m.title) {
        m.title = fromName.title ? fromName.title : fileName;
    }
    m.artist = firstOf(tags, {u"artist"});
    m.album = firstOf(tags, {u"album"});
    // parseFFmpegTags() stores no empty values, so an empty "label" tag lets "organization" be
    // used.
    m.label = firstOf(tags, {u"label", u"organization"});
    m.genre = firstOf(tags, {u"genre"});
    // Only the first key present is tried: an unreadable "year" does not fall back to "date".
    if (const auto year = firstOf(tags, {u"year", u"date", u"recording_date"})) {
        m.year = yearFromText(*year);
    }
    if (const auto bpm = firstOf(tags, {u"bpm"})) {
        m.bpm = bpmFromText(*bpm);
    }
    m.musicalKey = firstOf(tags, {u"initial_key", u"initialkey"});
    m.remixers = firstOf(tags, {u"remixer", u"remixers", u"mixed_by", u"mixedby"});
    // The duration is measured from the file, not taken from the "Duration:" line that ended the
    // tags.
    m.durationSeconds = audioFileDuration(path, cancel);
    m.storeId = fromName.storeId;
    return m;
}

TrackMetadata fallbackMetadata(const QString& path)
{
    TrackMetadata m;
    m.title = QFileInfo(path).completeBaseName();
    m.fileSize = fileSizeOf(path);
    return m;
}

std::optional<QByteArray> extractFlacArtwork(const QString& path, const FfmpegLookup& lookUpFfmpeg,
                                             const CancelToken& cancel, const FfmpegLimits& limits)
{
    // Calling an empty std::function would throw, so a missing lookup counts as no ffmpeg.
    const std::optional<QString> ffmpeg = lookUpFfmpeg ? lookUpFfmpeg() : std::nullopt;
    if (!ffmpeg) {
        return std::nullopt;
    }
    // "0:v:0" is the first video stream of the input, which is where ffmpeg presents a cover;
    // "copy" passes its bytes on as stored, and the final "-" sends them to standard output.
    const QStringList arguments{
        QStringLiteral("-nostdin"), QStringLiteral("-i"), FfmpegLocator::inputArgument(path),
        QStringLiteral("-an"), QStringLiteral("-map"), QStringLiteral("0:v:0"),
        QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("image2pipe"),
        QStringLiteral("-y"), QStringLiteral("-"),
    };
    const auto run = BoundedProcess::run(*ffmpeg, arguments, limits.timeout, limits.killGrace, cancel);
    // Any failure, a timeout included, looks to the caller like a file without a picture.
    if (!run || run->ending != BoundedProcessResult::Ending::Success || run->standardOutput.isEmpty()) {
        return std::nullopt;
    }
    return run->standardOutput;
}

Result<TrackMetadata> readFlac(const QString& path, const FfmpegLookup& lookUpFfmpeg, const CancelToken& cancel,
                               const FfmpegLimits& limits)
{
    const std::optional<QString> ffmpeg = lookUpFfmpeg ? lookUpFfmpeg() : std::nullopt;
    if (!ffmpeg) {
        Logger::imports().error(QStringLiteral("ffmpeg not found"));
        return fail(metadataError(MetadataErrorCode::FfmpegNotFound,
                                  QStringLiteral("ffmpeg was not found, so FLAC tags cannot be read")));
    }
    // With no output named, ffmpeg prints what it knows of the input and exits with an error. That
    // is why only a timeout is checked below and an unsuccessful ending is not taken as a failure.
    const QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-i"), FfmpegLocator::inputArgument(path)};
    const auto run = BoundedProcess::run(*ffmpeg, arguments, limits.timeout, limits.killGrace, cancel);
    if (!run) {
        return fail(run.error());
    }
    if (run->ending == BoundedProcessResult::Ending::TimedOut) {
        Logger::imports().error(QStringLiteral("FLAC metadata ffmpeg exceeded %1s for %2")
                                    .arg(QString::number(std::chrono::duration<double>(limits.timeout).count(), 'f', 6),
                                         fileNameOf(path)));
        return fallbackMetadata(path);
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString errorText = decoder.decode(withoutCutCharacters(run->standardError));
    // One undecodable byte anywhere gives up all the tags, which is why cut characters are removed
    // first.
    if (decoder.hasError()) {
        return fallbackMetadata(path);
    }
    TrackMetadata m = buildFlacMetadata(parseFFmpegTags(errorText), path, cancel);
    // buildFlacMetadata() cannot report a cancellation, so it is checked here, before a second
    // ffmpeg run starts and before incomplete metadata could pass for a result.
    if (cancel.isCancelled()) {
        return fail(cancellationError());
    }
    // This run gets the full time limit again, apart from the one the tags had.
    if (const auto picture = extractFlacArtwork(path, lookUpFfmpeg, cancel, limits)) {
        // A picture that does not re-encode is dropped: artwork files hold JPEG only.
        m.artworkJPEGData = jpegData(*picture);
        if (!m.artworkJPEGData) {
            logUndecodableCover(QStringLiteral("flac_artwork"), path);
        }
    }
    return m;
}

}  // namespace quelto::import
