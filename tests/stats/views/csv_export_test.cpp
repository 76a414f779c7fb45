/*
 * Follows a CSV export from the call to the finished file, with a temporary library behind it and
 * a plain widget as the parent window. The tests wait for a dialog, a file, a log line or an alert
 * to turn up, and act for the user by emitting the dialog's signal or rejecting it. A failed read
 * ends in the log and a failed write in an alert.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "stats/views/csv_export.h"
#include "storage/track_record.h"
#include "support/storage_fixture.h"

namespace quelto::stats {
namespace {

using namespace Qt::StringLiterals;

// Members are destroyed in reverse order, so the window goes first with the dialogs it owns, and
// the log, made first, covers the library's whole life.
class CsvExportFlowTest : public ::testing::Test {
protected:
    CsvExportFlowTest()
    {
        storage::Track t;
        t.id = {u"T1"_s};
        t.filePath = u"/music/one.wav"_s;
        // Starts like a spreadsheet formula, to see how the export writes such a cell.
        t.title = u"=SUM(A1:A3)"_s;
        t.createdAt = u"2026-01-01T00:00:00Z"_s;
        t.updatedAt = t.createdAt;
        EXPECT_TRUE(library.pool().write([&](SQLite::Database& db) { return t.insert(db); }));
    }

    // After a timeout it reports a failure and returns null, so callers check the pointer before
    // using it.
    QFileDialog* awaitDialog()
    {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return window.findChild<QFileDialog*>() != nullptr; }, 10'000))
            << "no save dialog opened within 10 s";
        return window.findChild<QFileDialog*>();
    }

    // A file that can't be opened reads as empty.
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    storage::LogCapture log;
    storage::TempLibrary library;
    QTemporaryDir folder;
    QWidget window;
};

TEST_F(CsvExportFlowTest, OpensADatedWindowModalDialogAndWritesTheChosenFile)
{
    const QString path = folder.filePath(u"mine.csv"_s);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The leading x tells the old contents from the export, which starts with the header.
        old.write(QByteArray(5000, 'x'));
    }
    csvExportTracks(library.sharedPool(), std::nullopt, u"tracks-filtered"_s, &window);
    QFileDialog* dialog = awaitDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), u"csv"_s);
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().first()).fileName(),
              u"quelto-tracks-filtered-"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".csv"_s);

    // Stands in for the user's choice, so the path need not be the suggested one.
    Q_EMIT dialog->fileSelected(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !contents(path).startsWith('x'); }, 10'000));
    const QByteArray written = contents(path);
    EXPECT_TRUE(written.startsWith("id,title,artist,"));
    EXPECT_FALSE(written.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(written.endsWith('\n'));
    // The apostrophe in front makes spreadsheets take the cell as text and not as a formula.
    EXPECT_TRUE(written.contains("\nT1,'=SUM(A1:A3),"));
    // A header and one row with no line feed at the end leave exactly one.
    EXPECT_EQ(written.count('\n'), 1);
    EXPECT_TRUE(log.messages(u"database"_s, u"csv_export"_s).isEmpty());
}

TEST_F(CsvExportFlowTest, CancellingWritesNothing)
{
    csvExportPlaylists(library.sharedPool(), &window);
    QFileDialog* dialog = awaitDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->selectedFiles().first().contains(u"quelto-playlists-"_s));
    dialog->reject();
    // There is no event to wait for when nothing should happen, so a short fixed wait gives an
    // unwanted write time to show.
    QTest::qWait(50);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_TRUE(log.messages(u"database"_s, u"csv_export"_s).isEmpty());
}

TEST_F(CsvExportFlowTest, AFailedReadIsLoggedOnceAndOpensNoDialog)
{
    // Makes the read of the tracks fail.
    library.exec("DROP TABLE track_tags");
    csvExportTracks(library.sharedPool(), QStringList{u"T1"_s}, u"tracks"_s, &window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.messages(u"database"_s, u"csv_export"_s).isEmpty(); }, 10'000));
    // Gives a second log line or a dialog time to appear before both are ruled out.
    QTest::qWait(50);
    const QStringList lines = log.messages(u"database"_s, u"csv_export"_s);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(u"csv_export_tracks: "_s)) << lines.first().toStdString();
    EXPECT_EQ(window.findChild<QFileDialog*>(), nullptr);

    // No open library: the same, for labels.
    csvExportLabels(nullptr, std::nullopt, u"labels"_s, &window);
    // Checked without waiting: with no library the line must be logged before the call returns.
    EXPECT_EQ(log.messages(u"database"_s, u"csv_export_labels"_s).size(), 1);
    EXPECT_EQ(window.findChild<QFileDialog*>(), nullptr);
}

TEST_F(CsvExportFlowTest, AFailedWriteIsShownInAnAlert)
{
    csvExportSubmissions(library.sharedPool(), std::nullopt, u"submissions"_s, &window);
    QFileDialog* dialog = awaitDialog();
    ASSERT_NE(dialog, nullptr);
    // Neither folder exists, so the file can't be created; the last check makes sure the export
    // doesn't make them.
    Q_EMIT dialog->fileSelected(folder.filePath(u"missing/folder/out.csv"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<QMessageBox*>() != nullptr; }, 10'000));
    auto* alert = window.findChild<QMessageBox*>();
    EXPECT_EQ(alert->text(), u"Couldn't export the CSV"_s);
    EXPECT_EQ(alert->informativeText(), u"Try choosing a different folder."_s);
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"missing"_s)));
}

}  // namespace
}  // namespace quelto::stats
