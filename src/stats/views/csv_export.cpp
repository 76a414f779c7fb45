/*
 * Carries a CSV export from a pool reader to a file the user picks, in two coroutines joined by a
 * save dialog. The public functions differ in their kind, file tag and row-reading function;
 * start() launches the shared coroutine, which has the rows read and encoded on the pool and then
 * opens the dialog. The finished bytes wait in the dialog's fileSelected handler until a path is
 * chosen, and the second coroutine writes them on a worker thread. Both coroutines hold the parent
 * in a QPointer, since it can be deleted while they wait.
 */
#include "stats/views/csv_export.h"

#include <functional>

#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QDate>
#include <QFileDialog>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/context_await.h"
#include "platform/logger.h"
#include "stats/csv_document.h"
#include "stats/csv_rows.h"
#include "stats/views/csv_export_texts.h"
#include "stats/views/export_dialogs.h"
#include "storage/database_pool.h"

namespace quelto::stats {

using namespace Qt::StringLiterals;

namespace {

using ReadRows = std::function<Result<CsvDocument>(SQLite::Database&)>;

// The parameters are taken by value because the coroutine outlives the call that starts it;
// references could dangle after the first suspension.
QCoro::Task<> writeChosenFile(QString path, QByteArray bytes, QPointer<QWidget> parent)
{
    QFuture<Result<void>> writing = QtConcurrent::run(writeFileAtomically, path, std::move(bytes));
    // The wait is tied to the application, not to the parent, so a failure can still be logged
    // after the parent is gone.
    auto awaitWrite = awaitOn(qApp, writing);
    const Result<void> written = co_await awaitWrite;
    if (written) {
        co_return;
    }
    Logger::app().error(u"CSV export not written: "_s + written.error().description());
    if (parent) {
        showExportFailure(parent, csv_texts::kWriteFailedTitle.toString(),
                          csv_texts::kWriteFailedAdvice.toString());
    }
}

void presentSaveDialog(QByteArray bytes, const QString& fileTag, QWidget* parent)
{
    QFileDialog* dialog = openSaveDialog(parent, csvDefaultFileName(fileTag, QDate::currentDate()),
                                         csv_texts::kNameFilter.toString(), u"csv"_s);
    // The dialog is sender and context at once, so the bytes moved into the handler are freed with
    // the dialog, also when it is cancelled.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [bytes = std::move(bytes), parent = QPointer<QWidget>(parent)](const QString& path) {
                         if (path.isEmpty()) {
                             return;
                         }
                         // The captured bytes are const here and are passed as a copy, which for a
                         // QByteArray shares the data.
                         auto running = writeChosenFile(path, bytes, parent);
                         Q_UNUSED(running);
                     });
}

// Three cases end without a dialog: no pool, a failed read, and a parent deleted during the read.
// The first two are logged under the stage of `kind`; the third ends silently.
QCoro::Task<> runExport(CsvExportKind kind, std::shared_ptr<storage::DatabasePool> pool,
                        ReadRows read, QString fileTag, QPointer<QWidget> parent)
{
    const QString stage = csvExportStage(kind);
    if (!pool) {
        // The library is not open (the recovery screen shows): nothing to export.
        Logger::database().logError(stage, Error{u"database"_s, 0, u"The library is not open."_s});
        co_return;
    }
    // The rows are read, formatted and encoded on the reader; only the finished bytes come back.
    QFuture<Result<QByteArray>> reading =
        pool->readAsync([read = std::move(read)](SQLite::Database& db) -> Result<QByteArray> {
            // A failed read becomes the failure of the whole job, so the coroutine has one result
            // to check.
            Result<CsvDocument> document = read(db);
            if (!document) {
                return fail(document.error());
            }
            return document->utf8();
        });
    auto awaitRead = awaitOn(qApp, reading);
    Result<QByteArray> bytes = co_await awaitRead;
    if (!bytes) {
        Logger::database().logError(stage, bytes.error());
        co_return;
    }
    if (!parent) {
        co_return;  // the window that asked is gone
    }
    presentSaveDialog(std::move(*bytes), fileTag, parent);
}

void start(CsvExportKind kind, std::shared_ptr<storage::DatabasePool> pool, ReadRows read,
           const QString& fileTag, QWidget* parent)
{
    // A QCoro task starts running at the call and goes on after its Task object is dropped, so
    // nothing has to keep `running`.
    auto running = runExport(kind, std::move(pool), std::move(read), fileTag, QPointer<QWidget>(parent));
    Q_UNUSED(running);
}

}  // namespace

QString csvExportStage(CsvExportKind kind)
{
    // There is no default case, so a compiler that warns about unhandled enum values points here
    // when a kind is added.
    switch (kind) {
    case CsvExportKind::TrackRows:
        return u"csv_export_tracks"_s;
    case CsvExportKind::Labels:
        return u"csv_export_labels"_s;
    case CsvExportKind::Submissions:
        return u"csv_export_submissions"_s;
    case CsvExportKind::Playlists:
        return u"csv_export_playlists"_s;
    }
    return {};
}

void csvExportTracks(std::shared_ptr<storage::DatabasePool> pool,
                     const std::optional<QStringList>& trackIds, const QString& fileTag,
                     QWidget* parent)
{
    // The ids are captured by copy: the read can run after this call has returned and the caller's
    // list is gone.
    start(CsvExportKind::TrackRows, std::move(pool),
          [trackIds](SQLite::Database& db) { return csvFetchTrackRows(db, trackIds); }, fileTag,
          parent);
}

void csvExportLabels(std::shared_ptr<storage::DatabasePool> pool,
                     const std::optional<QStringList>& labelIds, const QString& fileTag,
                     QWidget* parent)
{
    start(CsvExportKind::Labels, std::move(pool),
          [labelIds](SQLite::Database& db) { return csvFetchLabelRows(db, labelIds); }, fileTag,
          parent);
}

void csvExportSubmissions(std::shared_ptr<storage::DatabasePool> pool,
                          const std::optional<QStringList>& submissionIds, const QString& fileTag,
                          QWidget* parent)
{
    start(CsvExportKind::Submissions, std::move(pool),
          [submissionIds](SQLite::Database& db) { return csvFetchSubmissionRows(db, submissionIds); },
          fileTag, parent);
}

void csvExportPlaylists(std::shared_ptr<storage::DatabasePool> pool, QWidget* parent)
{
    start(CsvExportKind::Playlists, std::move(pool),
          [](SQLite::Database& db) { return csvFetchPlaylistRows(db); }, u"playlists"_s, parent);
}

}  // namespace quelto::stats
