/*
 * Holds the fixed table of label columns and turns the user's column layout into JSON text and
 * back. The table drives the rest: its order is the declared order, its ids are what the text
 * stores, and its widths bound what decoding accepts. Decoding repairs what it reads, so a layout
 * from it names every customisable column exactly once. The "viewTracks" column is in the table
 * but is kept out of the default and decoded layouts.
 */
#include "labels/label_columns.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quelto::labels {

// The rows must stay in the order of the LabelColumn values, because labelColumn() uses the value
// as an index. The numbers are the minimum, ideal and maximum width. The table is built on first
// use and lives until the program ends, so references to it stay valid.
const std::array<LabelColumnSpec, kLabelColumnCount>& labelColumns()
{
    static const std::array<LabelColumnSpec, kLabelColumnCount> columns = {{
        {LabelColumn::Name, u"name", 120, 200, 0},
        {LabelColumn::Genres, u"genres", 80, 130, 0},
        {LabelColumn::Artists, u"artists", 140, 220, 0},
        {LabelColumn::Tracks, u"tracks", 52, 64, 0},
        {LabelColumn::Type, u"labelType", 70, 110, 140},
        {LabelColumn::AvgBpm, u"avgBpm", 60, 70, 0},
        {LabelColumn::BpmRange, u"bpmRange", 70, 90, 0},
        {LabelColumn::AvgLufs, u"avgLufs", 60, 70, 0},
        {LabelColumn::LufsRange, u"lufsRange", 90, 110, 0},
        {LabelColumn::AvgRms, u"avgRms", 60, 70, 0},
        {LabelColumn::AvgCrest, u"avgCrest", 60, 70, 0},
        {LabelColumn::Rating, u"rating", 60, 70, 0},
        {LabelColumn::ViewTracks, u"viewTracks", 90, 100, 110},
    }};
    return columns;
}

const LabelColumnSpec& labelColumn(LabelColumn column)
{
    return labelColumns()[static_cast<size_t>(column)];
}

// The match is exact, including case. An unknown id gives nothing, which lets decoding skip it.
std::optional<LabelColumn> labelColumnById(QStringView id)
{
    for (const LabelColumnSpec& spec : labelColumns()) {
        if (spec.id == id) return spec.column;
    }
    return std::nullopt;
}

// For Type, 150 becomes 140 and 20 becomes 70. Name has a maximum of 0, so any width from 120 up
// stays.
int clampLabelColumnWidth(LabelColumn column, int width)
{
    const LabelColumnSpec& spec = labelColumn(column);
    int clamped = std::max(width, spec.minWidth);
    if (spec.maxWidth > 0) clamped = std::min(clamped, spec.maxWidth);
    return clamped;
}

LabelColumnLayout defaultLabelColumnLayout()
{
    LabelColumnLayout layout;
    for (const LabelColumnSpec& spec : labelColumns()) {
        if (spec.column != LabelColumn::ViewTracks) {
            layout.push_back({spec.column, true, spec.idealWidth});
        }
    }
    return layout;
}

// The position in the array is the column's place in the table, so no index is stored. Widths are
// written as they are and clamped on reading.
QString encodeLabelColumnLayout(const LabelColumnLayout& layout)
{
    QJsonArray columns;
    for (const LabelColumnLayoutEntry& entry : layout) {
        columns.append(QJsonObject{
            {QStringLiteral("id"), labelColumn(entry.column).id.toString()},
            {QStringLiteral("visible"), entry.visible},
            {QStringLiteral("width"), entry.width},
        });
    }
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("columns"), columns}}).toJson(QJsonDocument::Compact));
}

LabelColumnLayout decodeLabelColumnLayout(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    const QJsonValue columnsValue = doc.object().value(QStringLiteral("columns"));
    // Text that is no JSON object yields an empty object above, so both failures end here. An
    // empty array passes and is filled up below to the same layout as the default.
    if (!doc.isObject() || !columnsValue.isArray()) {
        return defaultLabelColumnLayout();
    }
    LabelColumnLayout layout;
    std::array<bool, kLabelColumnCount> seen{};
    for (const QJsonValue& value : columnsValue.toArray()) {
        const QJsonObject object = value.toObject();
        const std::optional<LabelColumn> column =
            labelColumnById(object.value(QStringLiteral("id")).toString());
        // Of repeated ids the first one counts. The test for an unknown id must come first, since
        // the other two read the column.
        if (!column || *column == LabelColumn::ViewTracks || seen[static_cast<size_t>(*column)]) {
            continue;
        }
        seen[static_cast<size_t>(*column)] = true;
        const LabelColumnSpec& spec = labelColumn(*column);
        const QJsonValue width = object.value(QStringLiteral("width"));
        // An entry without a "visible" flag is shown. A width that is missing, no number or not
        // whole, such as 120.5, becomes the ideal width.
        layout.push_back({*column, object.value(QStringLiteral("visible")).toBool(true),
                          clampLabelColumnWidth(*column, width.isDouble()
                                                             ? width.toInt(spec.idealWidth)
                                                             : spec.idealWidth)});
    }
    // Columns the stored text lacks join after the declared column before them.
    for (const LabelColumnSpec& spec : labelColumns()) {
        if (spec.column == LabelColumn::ViewTracks || seen[static_cast<size_t>(spec.column)]) {
            continue;
        }
        // Used when no earlier column is in the layout, which puts the column first.
        auto at = layout.begin();
        // The columns are added in declared order, so one added earlier can serve as the neighbour
        // of the next. With "tracks, name" stored, genres goes after name, artists after genres,
        // and labelType after tracks.
        for (int c = static_cast<int>(spec.column) - 1; c >= 0; --c) {
            const auto found = std::find_if(layout.begin(), layout.end(), [c](const auto& e) {
                return static_cast<int>(e.column) == c;
            });
            if (found != layout.end()) {
                at = found + 1;
                break;
            }
        }
        // Inserting invalidates iterators into the vector, which is why the place is searched anew
        // for each column.
        layout.insert(at, {spec.column, true, spec.idealWidth});
    }
    return layout;
}

}  // namespace quelto::labels
