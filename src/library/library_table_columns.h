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

// The columns of the library track table, the texts of its cells and the stored column layout.
// Everything here is plain data and functions, so the table model, the delegates and the
// benchmarks share one definition.
namespace quelto::library {

// In default display order.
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
};
inline constexpr int kTableColumnCount = 20;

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

// The order of the table above, default visibility, ideal widths.
ColumnLayout defaultColumnLayout();
// {"columns":[{"id":"title","visible":true,"width":200},...]}
QString encodeColumnLayout(const ColumnLayout& layout);
// Reads what encodeColumnLayout wrote. Unknown ids and repeats are dropped, missing columns
// are appended in their default place with their defaults, widths are clamped to the column's
// limits; text that is not such JSON gives the default layout.
ColumnLayout decodeColumnLayout(const QString& text);
// A width within the column's limits.
int clampColumnWidth(TableColumn column, int width);

}  // namespace quelto::library
