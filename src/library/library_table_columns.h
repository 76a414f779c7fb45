#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTimeZone>
#include <array>
#include <optional>
#include <vector>

#include "storage/track_record.h"

// The columns of the track tables (the Library's and My Tracks'), the texts of their cells and
// the stored column layouts. Everything here is plain data and functions, so the table models,
// the delegates and the benchmarks share one definition.
namespace quelto::library {

// What a column shows; the Library's columns in their default display order, then the ones only
// other tables carry.
enum class TableColumn {
    Artwork,
    Title,
    Artist,
    MixType,
    Album,
    Label,
    Genre,
    Year,
    Key,
    Camelot,
    Bpm,
    Duration,
    Waveform,
    Lufs,
    Lra,
    Rms,
    Crest,
    Rating,
    FileType,
    Added,
    Sent,  // My Tracks: the track's live submissions
};
// The Library table's columns.
inline constexpr int kTableColumnCount = 20;
// Every kind of column.
inline constexpr int kTableColumnKinds = 21;

// How a column's text is drawn.
enum class CellFont { Body13, Mono, Small12 };

struct TableColumnSpec {
    TableColumn column;
    QStringView id;      // the stored id ("artwork", "title", ...)
    QStringView header;  // "" for the artwork column
    int minWidth;
    int idealWidth;
    int maxWidth;        // 0: no maximum
    bool shownByDefault;
    bool sortable;
    CellFont font;
};

// The columns of one table, in default display order: the position is the model's column.
class TableColumnSet {
public:
    explicit TableColumnSet(std::vector<TableColumnSpec> specs);

    int count() const { return static_cast<int>(m_specs.size()); }
    const TableColumnSpec& at(int index) const { return m_specs[static_cast<size_t>(index)]; }
    const std::vector<TableColumnSpec>& specs() const { return m_specs; }
    // The model column of a kind, -1 when the table has none.
    int indexOf(TableColumn column) const { return m_index[static_cast<size_t>(column)]; }
    bool has(TableColumn column) const { return indexOf(column) >= 0; }
    const TableColumnSpec& spec(TableColumn column) const { return at(indexOf(column)); }
    std::optional<TableColumn> byId(QStringView id) const;

private:
    std::vector<TableColumnSpec> m_specs;
    std::array<int, kTableColumnKinds> m_index{};
};

// The Library table's twenty columns.
const TableColumnSet& libraryTableColumns();
// The stored id of a kind of column ("artwork", "title", ..., "submissions").
QStringView tableColumnId(TableColumn column);

const std::array<TableColumnSpec, kTableColumnCount>& tableColumns();
const TableColumnSpec& tableColumn(TableColumn column);
inline const TableColumnSpec& tableColumn(int index)
{
    return tableColumns()[static_cast<size_t>(index)];
}
std::optional<TableColumn> tableColumnById(QStringView id);

// "%.1f" in the C locale with round-half-to-even on the binary value, as printf does:
// -8.04 -> "-8.0", 1.25 -> "1.2". Not for NaN or infinities (they print as "–").
QString formatOneDecimal(double value);

// The Added column: a strict internet timestamp ("2025-03-01T14:05:09Z" or with an offset, no
// fractional seconds) as the locale's short date in `zone`; any other text as stored.
QString formatAddedDate(const QString& createdAt, const QLocale& locale = QLocale(),
                        const QTimeZone& zone = QTimeZone::systemTimeZone());

// One cell's text and whether the value behind it is absent (absent, not empty: an empty stored
// text is present). Artwork, Waveform and Rating have no text.
struct CellText {
    QString text;
    bool missing = false;
};
CellText cellText(const storage::Track& track, TableColumn column);

// The stored column layout: every column once, in display order, with its visibility and
// width. Stored as JSON under kColumnLayoutKey, keyed by column id.
struct ColumnLayoutEntry {
    TableColumn column;
    bool visible = true;
    int width = 0;

    friend bool operator==(const ColumnLayoutEntry&, const ColumnLayoutEntry&) = default;
};
using ColumnLayout = std::vector<ColumnLayoutEntry>;

inline constexpr QStringView kColumnLayoutKey = u"quelto.library.colLayout";

// The set's order, default visibility, ideal widths.
ColumnLayout defaultColumnLayout(const TableColumnSet& set = libraryTableColumns());
// {"columns":[{"id":"title","visible":true,"width":200},...]}
QString encodeColumnLayout(const ColumnLayout& layout);
// Reads what encodeColumnLayout wrote. Unknown ids (also ids of columns the set lacks) and
// repeats are dropped, missing columns are put in their default place (after their default
// predecessor) with their defaults, widths are clamped to the column's limits; text that is not
// such JSON gives the default layout.
ColumnLayout decodeColumnLayout(const QString& text,
                                const TableColumnSet& set = libraryTableColumns());
// A width within the column's limits in the set.
int clampColumnWidth(TableColumn column, int width,
                     const TableColumnSet& set = libraryTableColumns());

}  // namespace quelto::library
