// quelto-bench-import: imports folders into a library through the import service the app uses
// and prints one JSON line with the counts and the speed.
//
//   quelto-bench-import --library DIR [--minimum-duration off|30|60] [--cold]
//                       [--analyse [--idle-seconds N]] FOLDER...
//
// The service runs on a worker thread of its own and publishes into a session store on this
// thread, as in the app. The time of each file is taken from those publications (one before
// and one after every file), which gives the rate per format. Unless --cold is given, every
// file is read once beforehand so that the figures are for a warm page cache.
//
// With --analyse the app's analysis queue then analyses every pending track of the library (the
// worker over the library model and the real services, ffmpeg found as the app finds it) and
// the line gains an "analysis" object: tracks per minute, the wall time per track, the share of
// it spent outside the analysis services, and what the queue costs once idle (watched for
// --idle-seconds, 6 by default; 0 skips the watch).

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <map>

#include "analysis_queue_run.h"
#include "import/ffmpeg_tag_reader.h"
#include "import/import_minimum_duration.h"
#include "import/import_service.h"
#include "import/import_session_store.h"
#include "import/metadata_reader.h"
#include "platform/ffmpeg_locator.h"
#include "platform/preferences.h"
#include "storage/database_manager.h"

namespace {

using namespace quelto;

struct Options {
    QString library;
    QStringList roots;
    QString minimumDuration = QStringLiteral("off");
    bool warmCache = true;
    bool analyse = false;
    int idleSeconds = 6;
};

int usageError(const QString& message)
{
    std::fprintf(stderr, "quelto-bench-import: %s\n", qPrintable(message));
    return 2;
}

void readEveryFile(const QStringList& roots)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (const QString& root : roots) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)) {
                while (file.read(buffer.data(), buffer.size()) > 0) {
                }
            }
        }
    }
}

// Time spent per format, from the publications before and after each file.
class FormatClock : public QObject {
public:
    explicit FormatClock(import::ImportSessionStore& store)
    {
        connect(&store, &import::ImportSessionStore::importProgressChanged, this, [this, &store] {
            const import::ImportProgress& p = *store.importProgress();
            if (p.isDone || p.currentFileName.isEmpty()) {
                return;
            }
            if (p.processed == m_processed) {  // before a file
                m_format = QFileInfo(p.currentFileName).suffix().toLower();
                m_started = m_clock.nsecsElapsed();
            } else {  // after it
                Spent& spent = m_spent[m_format];
                ++spent.files;
                spent.nanoseconds += m_clock.nsecsElapsed() - m_started;
                m_processed = p.processed;
            }
        });
        m_clock.start();
    }

    QJsonObject report() const
    {
        QJsonObject formats;
        for (const auto& [format, spent] : m_spent) {
            const double seconds = static_cast<double>(spent.nanoseconds) / 1e9;
            formats.insert(format, QJsonObject{{QStringLiteral("files"), spent.files},
                                               {QStringLiteral("seconds"), seconds},
                                               {QStringLiteral("files_per_second"),
                                                seconds > 0 ? spent.files / seconds : 0.0}});
        }
        return formats;
    }

private:
    struct Spent {
        int files = 0;
        qint64 nanoseconds = 0;
    };
    QElapsedTimer m_clock;
    int m_processed = 0;
    QString m_format;
    qint64 m_started = 0;
    std::map<QString, Spent> m_spent;
};

}  // namespace

int main(int argc, char** argv)
{
    bench::TimerCountingApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quelto-bench-import"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Imports folders into a QUELTO library and reports the speed."));
    parser.addHelpOption();
    const QCommandLineOption libraryOption(QStringLiteral("library"),
                                           QStringLiteral("Library folder (created when missing)."),
                                           QStringLiteral("DIR"));
    const QCommandLineOption minimumOption(
        QStringLiteral("minimum-duration"),
        QStringLiteral("Minimum length: off (default), 30 or 60."), QStringLiteral("VALUE"),
        QStringLiteral("off"));
    const QCommandLineOption coldOption(QStringLiteral("cold"),
                                        QStringLiteral("Do not read the files beforehand."));
    const QCommandLineOption analyseOption(
        QStringLiteral("analyse"),
        QStringLiteral("Then analyse every pending track with the analysis queue."));
    const QCommandLineOption idleOption(
        QStringLiteral("idle-seconds"),
        QStringLiteral("With --analyse: how long to watch the idle queue (default 6, 0: not)."),
        QStringLiteral("N"), QStringLiteral("6"));
    parser.addOptions({libraryOption, minimumOption, coldOption, analyseOption, idleOption});
    parser.addPositionalArgument(QStringLiteral("folders"),
                                 QStringLiteral("Files and folders to import."),
                                 QStringLiteral("FOLDER..."));
    parser.process(app);

    Options options;
    options.library = parser.value(libraryOption);
    options.roots = parser.positionalArguments();
    options.minimumDuration = parser.value(minimumOption);
    options.warmCache = !parser.isSet(coldOption);
    options.analyse = parser.isSet(analyseOption);
    bool idleIsNumber = false;
    options.idleSeconds = parser.value(idleOption).toInt(&idleIsNumber);
    if (options.library.isEmpty()) {
        return usageError(QStringLiteral("--library DIR is required"));
    }
    if (options.roots.isEmpty()) {
        return usageError(QStringLiteral("name at least one folder to import"));
    }
    if (!import::minimumDurationFromRawValue(options.minimumDuration)) {
        return usageError(QStringLiteral("--minimum-duration takes off, 30 or 60"));
    }
    if (!idleIsNumber || options.idleSeconds < 0) {
        return usageError(QStringLiteral("--idle-seconds takes a whole number of seconds"));
    }
    for (QString& root : options.roots) {
        root = QFileInfo(root).absoluteFilePath();
    }

    storage::DatabaseManager database(QFileInfo(options.library).absoluteFilePath());
    if (Result<void> opened = database.setup(); !opened) {
        std::fprintf(stderr, "quelto-bench-import: cannot open the library: %s\n",
                     qPrintable(opened.error().message));
        return 1;
    }
    // Settings of the run only: never the user's.
    const QString settingsFile =
        QDir(options.library).filePath(QStringLiteral("bench-settings.json"));
    Preferences preferences(settingsFile);
    preferences.setValue(import::kMinimumDurationKey.toString(), options.minimumDuration);
    const import::MetadataReader reader(import::systemFfmpegLookup(), &preferences);

    if (options.warmCache) {
        readEveryFile(options.roots);
    }

    import::ImportSessionStore store;
    FormatClock clock(store);
    QThread worker;
    auto* service = new import::ImportService(database, reader, preferences, &store);
    service->moveToThread(&worker);
    QObject::connect(&worker, &QThread::finished, service, &QObject::deleteLater);
    worker.start();

    import::ImportProgress result;
    QEventLoop loop;
    QObject::connect(service, &import::ImportService::importFinished, &loop,
                     [&](const import::ImportProgress& progress, bool) {
                         result = progress;
                         loop.quit();
                     });
    QElapsedTimer timer;
    timer.start();
    store.followImportRun(service->requestImport(options.roots, database.artworkFolder()),
                          import::ImportProgress{});
    loop.exec();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    QCoreApplication::processEvents();  // the last publications
    worker.quit();
    worker.wait();

    QJsonObject report{
        {QStringLiteral("total"), result.total},
        {QStringLiteral("processed"), result.processed},
        {QStringLiteral("imported"), result.imported},
        {QStringLiteral("inserted"), result.imported - result.revived - result.updated},
        {QStringLiteral("revived"), result.revived},
        {QStringLiteral("updated"), result.updated},
        {QStringLiteral("duplicates"), result.duplicates},
        {QStringLiteral("skipped"),
         QJsonObject{{QStringLiteral("non_audio"), result.skippedNonAudio.size()},
                     {QStringLiteral("cloud_hosted"), result.skippedCloudHosted.size()},
                     {QStringLiteral("likely_samples"), result.skippedLikelySamples.size()}}},
        {QStringLiteral("failed"), result.failed.size()},
        {QStringLiteral("seconds"), seconds},
        {QStringLiteral("files_per_second"), seconds > 0 ? result.processed / seconds : 0.0},
        {QStringLiteral("warm_cache"), options.warmCache},
        {QStringLiteral("by_format"), clock.report()},
    };
    if (options.analyse) {
        bench::AnalysisQueueOptions analysis;
        const Result<QString> ffmpeg = FfmpegLocator::locate();
        if (!ffmpeg) {
            std::fprintf(stderr, "quelto-bench-import: %s\n", qPrintable(ffmpeg.error().message));
        }
        analysis.ffmpegPath = ffmpeg.value_or(QString());
        analysis.stagingFolder = QDir(options.library).filePath(QStringLiteral("staging"));
        QDir().mkpath(analysis.stagingFolder);
        analysis.idleWatch = std::chrono::seconds(options.idleSeconds);
        report.insert(QStringLiteral("analysis"),
                      bench::runAnalysisQueue(database.pool(), preferences, app, analysis));
    }
    std::printf("%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
    for (const import::ImportFailure& failure : result.failed) {
        std::fprintf(stderr, "failed: %s: %s\n", qPrintable(failure.path),
                     qPrintable(failure.error));
    }
    return 0;
}
