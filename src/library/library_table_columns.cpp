/*
 * Turns track records into table cell texts and saves and restores the arrangement of the table's
 * columns. A constant table of specs feeds the Library's shared column set, and the set resolves
 * column kinds and stored ids for the layout functions. Cell text is chosen by column kind, with
 * absent values marked separately from empty ones. A layout is written as JSON keyed by column id
 * and read back leniently, so that bad or outdated entries fall back to the set's defaults and
 * each column of the set ends up in the result once.
 */
#include "library/library_table_columns.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "storage/record_texts.h"
#include "values/musical_keys.h"

namespace quelto::library {

using storage::Track;

namespace {

using enum TableColumn;
using enum CellFont;

// Rows must stand in TableColumn order, because tableColumn() uses the enum value as the index.
// Sent has no row here: its value, 20, is one past the last index, so it must not be looked up in
// this table.
constexpr std::array<TableColumnSpec, kTableColumnCount> kColumns{{
    {Artwork, u"artwork", u"", 38, 38, 38, true, false, Body13},
    {Title, u"title", u"Title", 120, 200, 0, true, true, Body13},
    {Artist, u"artist", u"Artist", 80, 140, 0, true, true, Body13},
    {MixType, u"mixType", u"Mix Type", 60, 90, 0, false, true, Body13},
    {Album, u"album", u"Album", 80, 140, 0, false, true, Body13},
    {Label, u"label", u"Label", 80, 130, 0, true, true, Body13},
    {Genre, u"genre", u"Genre", 60, 100, 0, true, true, Body13},
    {Year, u"year", u"Year", 44, 56, 0, true, true, Body13},
    {Key, u"key", u"Key", 44, 64, 0, true, true, Mono},
    {Camelot, u"camelot", u"Camelot", 44, 56, 0, false, true, Mono},
    {Bpm, u"bpm", u"BPM", 44, 56, 0, true, true, Mono},
    {Duration, u"duration", u"Duration", 52, 72, 0, false, true, Mono},
    {Waveform, u"waveform", u"Waveform", 70, 90, 140, true, false, Body13},
    {Lufs, u"lufs", u"LUFS", 52, 64, 0, true, true, Mono},
    {Lra, u"lra", u"LRA", 44, 56, 0, true, true, Mono},
    {Rms, u"rms", u"RMS", 44, 56, 0, false, true, Mono},
    {Crest, u"crest", u"Crest", 44, 64, 0, true, true, Mono},
    {Rating, u"rating", u"Rating", 60, 70, 0, true, true, Body13},
    {FileType, u"fileType", u"Type", 40, 56, 0, true, true, Mono},
    {Added, u"added", u"Added", 80, 100, 0, false, true, Small12},
}};

// Also in TableColumn order, with one entry more for Sent. Each id must equal the one in the
// column's spec: encodeColumnLayout() writes ids from here, while decodeColumnLayout() looks them
// up in the specs, so a differing id would lose the column's saved place, visibility and width.
const std::array<QStringView, kTableColumnKinds> kIds{
    u"artwork", u"title", u"artist", u"mixType", u"album", u"label", u"genre",
    u"year", u"key", u"camelot", u"bpm", u"duration", u"waveform", u"lufs",
    u"lra", u"rms", u"crest", u"rating", u"fileType", u"added", u"submissions",
};

// Only a value that is not set counts as missing; an empty stored text is returned as it is.
CellText optionalText(const std::optional<QString>& value)
{
    return value ? CellText{*value, false} : CellText{storage::texts::kNoValue, true};
}

CellText optionalMeasure(const std::optional<double>& value)
{
    // NaN and infinities are shown as absent, since formatOneDecimal() is meant for finite values
    // only.
    if (!value || !std::isfinite(*value)) {
        return {storage::texts::kNoValue, true};
    }
    return {formatOneDecimal(*value), false};
}

}  // namespace

// Builds the reverse lookup from kind to position. Kinds the table lacks keep -1, which is what
// has() tests: in the Library's set Title maps to 1 and Sent stays -1. Each kind should occur
// once, as a repeat would overwrite the earlier position.
TableColumnSet::TableColumnSet(std::vector<TableColumnSpec> specs) : m_specs(std::move(specs))
{
    m_index.fill(-1);
    for (size_t i = 0; i < m_specs.size(); ++i) {
        m_index[static_cast<size_t>(m_specs[i].column)] = static_cast<int>(i);
    }
}

std::optional<TableColumn> TableColumnSet::byId(QStringView id) const
{
    for (const TableColumnSpec& spec : m_specs) {
        if (spec.id == id) {
            return spec.column;
        }
    }
    return std::nullopt;
}

const TableColumnSet& libraryTableColumns()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const TableColumnSet set(std::vector<TableColumnSpec>(kColumns.begin(), kColumns.end()));
    return set;
}

QStringView tableColumnId(TableColumn column) { return kIds[static_cast<size_t>(column)]; }

const std::array<TableColumnSpec, kTableColumnCount>& tableColumns() { return kColumns; }

const TableColumnSpec& tableColumn(TableColumn column)
{
    return kColumns[static_cast<size_t>(column)];
}

std::optional<TableColumn> tableColumnById(QStringView id)
{
    for (const TableColumnSpec& spec : kColumns) {
        if (spec.id == id) {
            return spec.column;
        }
    }
    return std::nullopt;
}

QString formatOneDecimal(double value)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    // Fixed notation writes out every digit, so a huge value such as 1e70 does not fit the 64
    // characters and gives the placeholder.
    if (result.ec != std::errc()) {
        return storage::texts::kNoValue;
    }
    // to_chars writes no terminating null, so the length comes from the end pointer.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString formatAddedDate(const QString& createdAt, const QLocale& locale, const QTimeZone& zone)
{
    // Qt's ISO reader also takes dates alone, missing seconds and fractions: only the strict
    // internet form is a date here.
    static const QRegularExpression strict(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
    if (!strict.match(createdAt).hasMatch()) {
        return createdAt;
    }
    const QDateTime when = QDateTime::fromString(createdAt, Qt::ISODate);
    // The pattern checks only the shape: 2025-02-30T10:00:00Z matches it but is no real date, and
    // is shown as stored.
    if (!when.isValid()) {
        return createdAt;
    }
    // The day is taken after the conversion to the zone, so 2025-03-01T23:30:00Z shows as 2 March
    // at two hours ahead of UTC.
    return locale.toString(when.toTimeZone(zone).date(), QLocale::ShortFormat);
}

CellText cellText(const Track& track, TableColumn column)
{
    switch (column) {
        case Title:
            // Unlike the other texts, a missing title gives an empty text instead of the
            // placeholder; the flag alone tells it apart from a stored empty title.
            return {track.title.value_or(QString()), !track.title};
        case Artist:
            return optionalText(track.artist);
        case MixType:
            return optionalText(track.mixType);
        case Album:
            return optionalText(track.album);
        case Label:
            return optionalText(track.label);
        case Genre:
            return optionalText(track.genre);
        case Year:
            return track.year ? CellText{QString::number(*track.year), false}
                              : CellText{storage::texts::kNoValue, true};
        case Key:
            return optionalText(track.musicalKey);
        case Camelot: {
            // Derived from the musical key, so the cell is missing both without a key and when the
            // key yields no code.
            const std::optional<QString> code = import::camelotCode(track.musicalKey);
            return code ? CellText{*code, false} : CellText{storage::texts::kNoValue, true};
        }
        case Bpm:
            return {track.bpmText(), !track.bpm};
        case Duration:
            return {track.durationText(), !track.durationSeconds};
        case Lufs:
            return optionalMeasure(track.lufsIntegrated);
        case Lra:
            return optionalMeasure(track.lufsRange);
        case Rms:
            return optionalMeasure(track.rmsLevel);
        case Crest:
            return optionalMeasure(track.crestFactor);
        case FileType:
            return {track.fileType(), false};
        case Added:
            return {formatAddedDate(track.createdAt), false};
        case Artwork:
        case Waveform:
        case Rating:
        case Sent:
            return {};
    }
    return {};
}

// The column must be in the set, because spec() indexes with its position unchecked. With the
// Library's limits, Waveform turns 200 into 140, Title turns 10 into 120, and Artwork is 38
// whatever is asked.
int clampColumnWidth(TableColumn column, int width, const TableColumnSet& set)
{
    const TableColumnSpec& spec = set.spec(column);
    width = std::max(width, spec.minWidth);
    return spec.maxWidth > 0 ? std::min(width, spec.maxWidth) : width;
}

ColumnLayout defaultColumnLayout(const TableColumnSet& set)
{
    ColumnLayout layout;
    layout.reserve(set.specs().size());
    for (const TableColumnSpec& spec : set.specs()) {
        layout.push_back({spec.column, spec.shownByDefault, spec.idealWidth});
    }
    return layout;
}

QString encodeColumnLayout(const ColumnLayout& layout)
{
    QJsonArray columns;
    for (const ColumnLayoutEntry& entry : layout) {
        columns.append(QJsonObject{
            {QStringLiteral("id"), tableColumnId(entry.column).toString()},
            {QStringLiteral("visible"), entry.visible},
            {QStringLiteral("width"), entry.width},
        });
    }
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("columns"), columns}}).toJson(QJsonDocument::Compact));
}

ColumnLayout decodeColumnLayout(const QString& text, const TableColumnSet& set)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonValue columns = document.object().value(QStringLiteral("columns"));
    // Text that does not parse gives a null document, whose object is empty, so it ends here as
    // well.
    if (!document.isObject() || !columns.isArray()) {
        return defaultColumnLayout(set);
    }
    ColumnLayout layout;
    // Indexed by column kind, not by position in the set.
    std::array<bool, kTableColumnKinds> seen{};
    for (const QJsonValue& value : columns.toArray()) {
        const QJsonObject object = value.toObject();
        const std::optional<TableColumn> column =
            set.byId(object.value(QStringLiteral("id")).toString());
        // The first entry for a column wins; later repeats are ignored.
        if (!column || seen[static_cast<size_t>(*column)]) {
            continue;
        }
        seen[static_cast<size_t>(*column)] = true;
        const TableColumnSpec& spec = set.spec(*column);
        const QJsonValue visible = object.value(QStringLiteral("visible"));
        const QJsonValue width = object.value(QStringLiteral("width"));
        // Each field falls back by itself, so a bad width does not lose the visibility. A width
        // that is not a whole number, such as 150.5, becomes the ideal width.
        layout.push_back({*column, visible.isBool() ? visible.toBool() : spec.shownByDefault,
                          clampColumnWidth(*column,
                                           width.isDouble() ? width.toInt(spec.idealWidth)
                                                            : spec.idealWidth,
                                           set)});
    }
    // A column the stored layout does not know goes after its default predecessor.
    for (int index = 0; index < set.count(); ++index) {
        const TableColumnSpec& spec = set.at(index);
        if (seen[static_cast<size_t>(spec.column)]) {
            continue;
        }
        // The set is walked in default order, so the predecessor is already placed, whether stored
        // or inserted in an earlier pass. If Key and Camelot are both missing, Key goes after Year
        // and Camelot then after Key. The set's first column goes to the front.
        auto at = layout.begin();
        if (index > 0) {
            const TableColumn previous = set.at(index - 1).column;
            at = std::find_if(layout.begin(), layout.end(),
                              [previous](const ColumnLayoutEntry& e) { return e.column == previous; });
            at = at == layout.end() ? layout.end() : at + 1;
        }
        // Inserting invalidates iterators into the layout, which is why the place is searched anew
        // for each column.
        layout.insert(at, {spec.column, spec.shownByDefault, spec.idealWidth});
        seen[static_cast<size_t>(spec.column)] = true;
    }
    return layout;
}

}  // namespace quelto::library
