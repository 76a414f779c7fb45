/*
 * Checks the table model that lists submissions, over stores loaded from a test database. The
 * fixture inserts rows by SQL, loads the submission and label stores from them, and fills the
 * track list in memory, so a table row joins three sources by id. Each test builds its own model
 * on these stores. Later edits reach the model through the stores, and the tests look at order,
 * filter, cell text and how much gets repainted.
 */
#include "submissions/submissions_table_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include "labels/labels_view_model.h"
#include "library/track_list.h"
#include "submissions/submissions_view_model.h"
#include "support/number_text.h"
#include "support/storage_fixture.h"
#include "support/track_list_fill.h"

namespace quelto::submissions {
namespace {

using namespace Qt::StringLiterals;
using storage::SubmissionStatus;
using Model = SubmissionsTableModel;

// Submission S0 belongs to track T0, S1 to T1 and so on, so one digit leads to both. S2 alone uses
// the deleted label, S1 alone has a submitted date, and only S4 and S5 have release dates.
class SubmissionsTableTest : public storage::StorageTest {
protected:
    void SetUp() override
    {
        std::string sql;
        for (int i = 0; i < 6; ++i) {
            sql += "INSERT INTO tracks (id, file_path, analysis_status, created_at, updated_at) "
                   "VALUES ('T" + quelto::testing_support::num(i) + "', '/t" + quelto::testing_support::num(i) +
                   "', 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z');";
        }
        sql += "INSERT INTO labels (id, name, rating, submission_status, created_at, updated_at) "
               "VALUES ('L1', 'Apex', 0, 'pending', '2026-01-01T00:00:00Z', "
               "'2026-01-01T00:00:00Z');"
               // A deleted label: the store of live labels does not know it.
               "INSERT INTO labels (id, name, rating, submission_status, created_at, updated_at, "
               "deleted_at) VALUES ('GONE', 'Gone', 0, 'pending', '2026-01-01T00:00:00Z', "
               "'2026-01-01T00:00:00Z', '2026-01-02T00:00:00Z');";
        // One submission per status; created in list order S0 (oldest) ... S5 (newest).
        const char* statuses[] = {"draft", "submitted", "responded", "rejected", "accepted",
                                  "released"};
        // For i = 2 this gives S2 on track T2, label GONE, status responded, no dates, created on
        // 2026-01-03. The fixed "0" before the day works because i + 1 stays below 10.
        for (int i = 0; i < 6; ++i) {
            const std::string n = quelto::testing_support::num(i);
            sql += "INSERT INTO submissions (id, track_id, label_id, status, submitted_at, "
                   "release_date, created_at, updated_at) VALUES ('S" + n + "', 'T" + n +
                   "', '" + (i == 2 ? "GONE" : "L1") + "', '" + statuses[i] + "', " +
                   (i == 1 ? "'2025-03-14'" : "NULL") + ", " +
                   (i == 5 ? "'2026-06-01T10:00:00Z'" : i == 4 ? "'2026-05-01T10:00:00Z'" : "NULL") +
                   ", '2026-01-0" + quelto::testing_support::num(i + 1) + "T00:00:00Z', '2026-01-01T00:00:00Z');";
        }
        exec(sql);
        // The stores read the database only when loaded, so the rows must be in place by now.
        QCoro::waitFor(store.load());
        settle(labels.load());
        // The callback makes the exceptions the cell test needs: T3 has no title, and T0 has an
        // artist.
        library::test::fillTrackList(tracks, 6, [](int i, storage::Track& t) {
            if (i == 3) {
                t.title.reset();
            }
            if (i == 0) {
                t.artist = u"Someone"_s;
            }
        });
    }
    // Runs the event loop while waiting, so that results delivered through it can arrive. After 10
    // seconds it returns without failing, and a stuck load then shows in the test's own checks
    // instead of hanging the run.
    static void settle(QFuture<void> future)
    {
        QDeadlineTimer deadline(10000);
        while (!future.isFinished() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    QStringList shown(const Model& model) const { return model.visibleIds(); }
    QString cell(const Model& model, int row, int column, int role = Qt::DisplayRole) const
    {
        return model.data(model.index(row, column), role).toString();
    }

    SubmissionsViewModel store{library.manager()};
    labels::LabelsViewModel labels{library.manager()};
    library::TrackList tracks;
};

TEST_F(SubmissionsTableTest, FirstOrderIsCreatedDescending)
{
    Model model(store, &tracks, &labels);
    // The tester watches the model for as long as it lives and aborts the test on an inconsistent
    // index or signal.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // S5 was created last, on 2026-01-06, so it leads.
    EXPECT_EQ(shown(model), (QStringList{u"S5"_s, u"S4"_s, u"S3"_s, u"S2"_s, u"S1"_s, u"S0"_s}));
    EXPECT_EQ(model.columnCount(), 8);
    EXPECT_EQ(model.headerData(6, Qt::Horizontal).toString(), u"Released"_s);
}

TEST_F(SubmissionsTableTest, SortsByStoredText)
{
    Model model(store, &tracks, &labels);
    model.sort(Model::Status, Qt::AscendingOrder);
    QStringList statuses;
    for (int row = 0; row < model.visibleCount(); ++row) {
        statuses << storage::submissionStatusRawValue(model.submissionAt(row).status);
    }
    // The order is alphabetical by the stored word, not by progress, so "accepted" comes before
    // "draft".
    EXPECT_EQ(statuses, (QStringList{u"accepted"_s, u"draft"_s, u"rejected"_s, u"released"_s,
                                     u"responded"_s, u"submitted"_s}));
    // Missing release dates count as empty text: first ascending (in store order), last
    // descending.
    model.sort(Model::Released, Qt::AscendingOrder);
    // S3 to S0 tie on the empty text and keep the newest-first order of the store. S4 (May) then
    // comes before S5 (June).
    EXPECT_EQ(shown(model), (QStringList{u"S3"_s, u"S2"_s, u"S1"_s, u"S0"_s, u"S4"_s, u"S5"_s}));
    model.sort(Model::Released, Qt::DescendingOrder);
    // Only the dated rows are compared, which leaves the order among the four ties open.
    EXPECT_EQ(shown(model).mid(0, 2), (QStringList{u"S5"_s, u"S4"_s}));
    // Track and Label are not sortable.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Both requests are ignored: no reset is sent, and Released remains the sort column.
    model.sort(Model::Track, Qt::AscendingOrder);
    model.sort(Model::Label, Qt::AscendingOrder);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model.sortColumn(), Model::Released);
}

TEST_F(SubmissionsTableTest, ChipsFilterAndToggle)
{
    Model model(store, &tracks, &labels);
    model.toggleStatus(SubmissionStatus::Rejected);
    model.toggleStatus(SubmissionStatus::Draft);
    // The chips add up, and the rows keep the table's order, not the order in which the chips were
    // clicked.
    EXPECT_EQ(shown(model), (QStringList{u"S3"_s, u"S0"_s}));
    model.toggleStatus(SubmissionStatus::Rejected);
    EXPECT_EQ(shown(model), QStringList{u"S0"_s});
    // A submission hidden by the filter has no row, even though the store still holds it.
    EXPECT_EQ(model.rowOfId(u"S3"_s), -1);
    // An empty filter lets every status through.
    model.setStatusFilter({});
    EXPECT_EQ(model.visibleCount(), 6);
}

TEST_F(SubmissionsTableTest, CellsShowTracksLabelsAndDates)
{
    Model model(store, &tracks, &labels);
    // Rows are looked up by id, because their numbers depend on the sort order.
    const int s0 = model.rowOfId(u"S0"_s);
    EXPECT_EQ(cell(model, s0, Model::Track), u"Song 0"_s);
    EXPECT_EQ(cell(model, s0, Model::Track, Model::ArtistRole), u"Someone"_s);
    EXPECT_EQ(cell(model, s0, Model::Label), u"Apex"_s);
    EXPECT_EQ(cell(model, s0, Model::Status), u"Draft"_s);
    EXPECT_EQ(cell(model, s0, Model::Submitted), u"\u2013"_s);
    // This role marks the dash as a placeholder, which the text alone does not say.
    EXPECT_TRUE(model.data(model.index(s0, Model::Submitted), Model::MissingRole).toBool());
    const int s3 = model.rowOfId(u"S3"_s);
    EXPECT_EQ(cell(model, s3, Model::Track), u"\u2013"_s);  // no title
    EXPECT_EQ(cell(model, s3, Model::Track, Model::ArtistRole), u"Unknown Artist"_s);
    EXPECT_EQ(cell(model, model.rowOfId(u"S2"_s), Model::Label), u"\u2013"_s);  // label gone
    EXPECT_EQ(cell(model, model.rowOfId(u"S1"_s), Model::Submitted), u"2025-03-14"_s);  // as stored
    const int s5 = model.rowOfId(u"S5"_s);
    EXPECT_TRUE(model.data(model.index(s5, Model::Released), Model::ReleasedMarkRole).toBool());
    // The exact form depends on locale and time zone, so the check is only that the raw timestamp
    // is not shown.
    EXPECT_NE(cell(model, s5, Model::Released), u"2026-06-01T10:00:00Z"_s);
}

TEST_F(SubmissionsTableTest, TrackAndLabelChangesRepaintTheirColumnOnly)
{
    Model model(store, &tracks, &labels);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // A copy is changed and handed back, since it is replace() that makes the list announce the
    // change.
    storage::Track renamed = *tracks.find(u"T0"_s);
    renamed.title = u"New Name"_s;
    tracks.replace(renamed);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().column(), Model::Track);
    // Both corners of the changed range lie in the Track column, so no neighbouring column is
    // repainted.
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().column(), Model::Track);
    EXPECT_EQ(cell(model, model.rowOfId(u"S0"_s), Model::Track), u"New Name"_s);
    // This changes the database behind the store's back, so the model learns of it only through
    // the reload below.
    exec("UPDATE labels SET name = 'Apex Two' WHERE id = 'L1'");
    settle(labels.load());
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toModelIndex().column(), Model::Label);
    EXPECT_EQ(cell(model, model.rowOfId(u"S0"_s), Model::Label), u"Apex Two"_s);
    // A reset would make attached views drop their selection, so these changes must do without
    // one.
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(SubmissionsTableTest, PublicationsRebuildAndKeepTheFilter)
{
    Model model(store, &tracks, &labels);
    model.toggleStatus(SubmissionStatus::Draft);
    storage::Submission edited = *store.find(u"S0"_s);
    edited.status = SubmissionStatus::Submitted;
    QCoro::waitFor(store.update(edited));
    // S0 was the only draft. The filter survives the rebuild, so once S0 is submitted nothing
    // matches.
    EXPECT_TRUE(shown(model).isEmpty());
    model.setStatusFilter({});
    QCoro::waitFor(store.remove(u"S5"_s));
    // Five of the six remain. S0 counts again because the filter was cleared.
    EXPECT_EQ(model.visibleCount(), 5);
    EXPECT_EQ(model.rowOfId(u"S5"_s), -1);
}

}  // namespace
}  // namespace quelto::submissions
