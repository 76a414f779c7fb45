#pragma once

#include <QString>
#include <functional>

#include "library/library_table_columns.h"
#include "library/library_table_model.h"

namespace quelto::library {
class TrackList;
}

namespace quelto::mytracks {

// The stored column layout of the My Tracks table.
inline constexpr QStringView kMyTracksColumnLayoutKey = u"quelto.mytracks.colLayout";

// The My Tracks table's twenty-one columns: the Library's, with "Sent" after the artist and
// the Added column a little narrower.
const library::TableColumnSet& myTracksColumns();

// Where the Sent column learns about a track's submissions. Both are asked on the GUI thread
// for rows as they are read; unset members give an empty Sent column.
struct SentSource {
    // The number of live submissions of the track.
    std::function<int(const QString& trackId)> count;
    // One line per submission (label and status), for the cell's tooltip.
    std::function<QString(const QString& trackId)> summary;
};

// The rows of the My Tracks table: the row-limited slice of the displayed own tracks, in the
// My Tracks columns. Everything but the Sent column and the status symbols is the library
// table model's; a track the system denies us shows as the unreachable or failed track it is.
class MyTracksTableModel final : public library::LibraryTableModel {
    Q_OBJECT
public:
    explicit MyTracksTableModel(const library::TrackList& tracks, QObject* parent = nullptr);

    void setSentSource(SentSource source);
    // The submissions or the labels changed: the Sent cells are asked again and repainted.
    void submissionsChanged();

protected:
    int sentCount(const QString& trackId) const override;
    QString sentSummary(const QString& trackId) const override;

private:
    SentSource m_sent;
};

}  // namespace quelto::mytracks
