// How the library model's published lists announce batches: a multi-row edit, a run of
// analysis results or an import reaches each list as one change, whose listeners can still
// tell the rows really replaced from the rows it spans.
#include <functional>

#include <QSignalSpy>

#include "library/library_view_model.h"
#include "support/library_edit_fixture.h"
#include "support/track_list_fill.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using storage::Track;
using Text = BatchFieldDecision<QString>;
using Year = BatchFieldDecision<qint64>;

// Every signal a list sends, by kind.
struct ListSignals {
    explicit ListSignals(const TrackList& list)
        : changed(&list, &QAbstractItemModel::dataChanged),
          inserted(&list, &QAbstractItemModel::rowsInserted),
          removed(&list, &QAbstractItemModel::rowsRemoved),
          reset(&list, &QAbstractItemModel::modelReset)
    {
    }
    int total() const
    {
        return static_cast<int>(changed.count() + inserted.count() + removed.count() + reset.count());
    }
    QSignalSpy changed;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy reset;
};

// The rows a listener of the list's single change is told were replaced.
std::vector<int> announcedRows(TrackList& list, const std::function<void()>& change)
{
    std::vector<int> rows;
    QMetaObject::Connection connection = QObject::connect(
        &list, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex& first, const QModelIndex& last) {
            list.forEachChangedRow(first.row(), last.row(), [&rows](int row) { rows.push_back(row); });
        });
    change();
    QObject::disconnect(connection);
    return rows;
}

TEST(TrackListPublication, ScatteredReplacementsAreOneChangeNamingTheirRows)
{
    TrackList list;
    fillTrackList(list, 100);
    ListSignals sent(list);
    std::vector<Track> edits{list.at(3), list.at(4), list.at(50), list.at(97)};
    for (Track& t : edits) {
        t.starRating = 4;
    }
    EXPECT_EQ(announcedRows(list, [&] { EXPECT_EQ(list.replaceMany(edits), 4); }),
              (std::vector<int>{3, 4, 50, 97}));
    ASSERT_EQ(sent.changed.count(), 1);
    EXPECT_EQ(sent.changed[0][0].value<QModelIndex>().row(), 3);
    EXPECT_EQ(sent.changed[0][1].value<QModelIndex>().row(), 97);
    EXPECT_EQ(sent.total(), 1);
    // Outside a batch a change names every row of its range.
    Track single = list.at(7);
    single.starRating = 1;
    EXPECT_EQ(announcedRows(list, [&] { list.replace(single); }), std::vector<int>{7});
}

TEST(TrackListPublication, AddedTracksAreOneInsertionInOrder)
{
    TrackList list;
    fillTrackList(list, 3);
    ListSignals sent(list);
    std::vector<Track> added{list.at(0), list.at(1), list.at(2), list.at(2)};
    for (int i = 0; i < 4; ++i) {
        added[static_cast<size_t>(i)].id = storage::TrackId{QStringLiteral("N%1").arg(i)};
    }
    list.appendMany({added[0], added[1]});
    list.prependMany({added[2], added[3]});
    EXPECT_EQ(sent.inserted.count(), 2);
    EXPECT_EQ(sent.total(), 2);
    QStringList order;
    for (int row = 0; row < list.size(); ++row) {
        order << list.at(row).id.value;
        EXPECT_EQ(list.rowOf(list.at(row).id.value), row);
    }
    EXPECT_EQ(order, QStringLiteral("N2 N3 T0 T1 T2 N0 N1").split(QLatin1Char(' ')));
}

class LibraryPublication : public LibraryEditTest {
protected:
    void SetUp() override
    {
        insertLiveTracks({q("a"), q("b"), q("c"), q("d"), q("e"), q("f")});
    }
};

// Each batch reaches the list as one change, however scattered its rows.
TEST_F(LibraryPublication, ABatchOfRowsIsOneChange)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<>(LibraryViewModel&)> run;
    };
    const QStringList scattered{q("a"), q("c"), q("f")};
    const Case cases[] = {
        {"batch edit", [&](LibraryViewModel& m) -> QCoro::Task<> {
             co_await m.applyBatchMetadata(scattered, Text::set(q("Night Owl")), Text::keep(),
                                           Year::set(2024), Text::keep(), {}, {});
         }},
        {"rating", [&](LibraryViewModel& m) -> QCoro::Task<> {
             co_await m.setStarRatings(scattered, 3);
         }},
        {"own work", [&](LibraryViewModel& m) -> QCoro::Task<> {
             co_await m.setOwnWorks(scattered, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListSignals sent(model->tracks());
        await(c.run(*model));
        EXPECT_EQ(sent.changed.count(), 1);
        EXPECT_EQ(sent.total(), 1);
    }
    EXPECT_EQ(model->tracks().find(q("f"))->label, q("Night Owl"));
    EXPECT_EQ(model->tracks().find(q("c"))->starRating, 3);
}

// A run of re-read rows (analysis results, an import's finished tracks) moves, replaces and
// adds rows with one signal of each kind per list.
TEST_F(LibraryPublication, RefreshedRowsAreOneChangeOfEachKind)
{
    std::vector<Track> rows;
    for (const char* id : {"a", "c", "e"}) {
        Track t = *model->tracks().find(q(id));
        t.bpm = 128;
        rows.push_back(t);
    }
    for (const char* id : {"n1", "n2", "n3"}) {
        Track t = *model->tracks().find(q("b"));
        t.id = storage::TrackId{q(id)};
        rows.push_back(t);
    }
    Track trashedD = *model->tracks().find(q("d"));
    trashedD.deletedAt = q("2026-02-01T00:00:00Z");
    rows.push_back(trashedD);
    Track trashedF = *model->tracks().find(q("f"));
    trashedF.deletedAt = q("2026-02-01T00:00:00Z");
    rows.push_back(trashedF);

    ListSignals live(model->tracks());
    ListSignals trash(model->trashedTracks());
    QStringList spliced;
    QObject::connect(&model->tracks(), &QAbstractItemModel::modelReset, &model->tracks(), [&] {
        if (const TrackListSplice* splice = model->tracks().announcedSplice()) {
            spliced += splice->removedIds;
        }
    });
    model->applyRefreshedTracks(rows);
    EXPECT_EQ(live.changed.count(), 1);
    EXPECT_EQ(live.inserted.count(), 1);
    // Two runs (d, f) of the six rows leave together: one reset that names them.
    EXPECT_EQ(live.removed.count(), 0);
    EXPECT_EQ(live.reset.count(), 1);
    EXPECT_EQ(spliced, (QStringList{q("d"), q("f")}));
    EXPECT_EQ(trash.inserted.count(), 1);
    EXPECT_EQ(trash.total(), 1);

    QStringList order;
    for (const Track& t : model->tracks().tracks()) {
        order << t.id.value;
    }
    EXPECT_EQ(order, (QStringList{q("a"), q("b"), q("c"), q("e"), q("n1"), q("n2"), q("n3")}));
    EXPECT_EQ(model->tracks().find(q("e"))->bpm, 128);
    // The last prepended row is on top, as when each was prepended in turn.
    EXPECT_EQ(model->trashedTracks().at(0).id.value, q("f"));
    EXPECT_EQ(model->trashedTracks().at(1).id.value, q("d"));
}

}  // namespace
}  // namespace quelto::library::test
