/*
 * Derives the My Tracks columns from the Library's and answers the Sent column through callbacks
 * the owner supplies. A new source or a change of submissions invalidates that column.
 */
#include "mytracks/my_tracks_table_model.h"

#include <utility>

namespace quelto::mytracks {

using library::TableColumnSet;
using library::TableColumnSpec;
using library::TableColumn;

const TableColumnSet& myTracksColumns()
{
    // Built on the first call and shared by later ones, so callers may keep the reference.
    static const TableColumnSet set = [] {
        std::vector<TableColumnSpec> specs;
        for (const TableColumnSpec& spec : library::libraryTableColumns().specs()) {
            TableColumnSpec own = spec;
            if (spec.column == TableColumn::Added) {
                own.minWidth = 70;
                own.idealWidth = 90;
            }
            specs.push_back(own);
            // Tested after the copy is added, so Sent follows Artist wherever the Library places
            // it.
            if (spec.column == TableColumn::Artist) {
                specs.push_back({TableColumn::Sent, u"submissions", u"Sent", 36, 48, 60, true,
                                 false, library::CellFont::Body13});
            }
        }
        return TableColumnSet(std::move(specs));
    }();
    return set;
}

MyTracksTableModel::MyTracksTableModel(const library::TrackList& tracks, QObject* parent)
    : LibraryTableModel(tracks, myTracksColumns(), parent)
{
    setMarksPermissionDenied(false);
}

void MyTracksTableModel::setSentSource(SentSource source)
{
    m_sent = std::move(source);
    invalidateSentColumn();
}

void MyTracksTableModel::submissionsChanged() { invalidateSentColumn(); }

int MyTracksTableModel::sentCount(const QString& trackId) const
{
    // Calling an empty std::function throws, so an unset callback reads as 0.
    return m_sent.count ? m_sent.count(trackId) : 0;
}

QString MyTracksTableModel::sentSummary(const QString& trackId) const
{
    return m_sent.summary ? m_sent.summary(trackId) : QString();
}

}  // namespace quelto::mytracks
