#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "storage/record_ids.h"

namespace quelto::import {

// A file that could not be imported and why.
struct ImportFailure {
    QString path;
    QString error;  // the message shown

    bool operator==(const ImportFailure&) const = default;
};

// The progress of one import run, and at its end the summary.
struct ImportProgress {
    int total = 0;            // audio files collected (cloud-hosted ones not counted)
    int processed = 0;        // files finished, whatever their outcome
    QString currentFileName;  // the file being worked on; empty when none
    bool isDone = false;
    int imported = 0;    // files that became a track row: inserted, revived or updated
    int duplicates = 0;  // files whose content duplicates a live track
    QList<ImportFailure> failed;
    QStringList skippedNonAudio;
    QStringList skippedCloudHosted;
    QStringList skippedLikelySamples;  // shorter than the minimum duration
    // Of `imported`: rows brought back from Recently Deleted, and rows updated in place.
    int revived = 0;
    int updated = 0;

    bool operator==(const ImportProgress&) const = default;

    // What an import entry publishes before its run starts: "Scanning…", nothing counted.
    static ImportProgress starting();
};

// New files a watched-folder scan found, waiting for the user to import them or not.
struct WatchImportPrompt {
    QStringList filePaths;
    QString detail;

    bool operator==(const WatchImportPrompt&) const = default;
};

// Tracks a watched-folder scan found missing, waiting for the user's decision.
struct WatchMissingPrompt {
    QString message;
    std::vector<storage::TrackId> trackIds;

    bool operator==(const WatchMissingPrompt&) const = default;
};

// The shared state of import activity: the running import's progress (or the last one's
// summary), whether the import sheet is shown, and the two questions a watched-folder scan
// leaves for the user. The composition root owns the one instance and hands it to the library
// model, the import service, the main window and the sheet.
//
// Lives on the GUI thread and is used there only; the import service publishes into it with
// queued calls. Every assignment emits its change signal, equal value or not.
class ImportSessionStore : public QObject {
    Q_OBJECT
public:
    explicit ImportSessionStore(QObject* parent = nullptr);

    const std::optional<ImportProgress>& importProgress() const { return m_importProgress; }
    bool isShowingImportSheet() const { return m_isShowingImportSheet; }
    const std::optional<WatchImportPrompt>& watchImportPrompt() const
    {
        return m_watchImportPrompt;
    }
    const std::optional<WatchMissingPrompt>& watchMissingPrompt() const
    {
        return m_watchMissingPrompt;
    }

    // Progress that belongs to no run (the sheet's "Scanning…" before a run is known, nothing
    // once it closes). The store then follows no run, so whatever an earlier run still
    // publishes is dropped.
    void setImportProgress(std::optional<ImportProgress> progress);
    // From now on the sheet shows import run `run` (an id ImportService::requestImport gave);
    // `progress` stands until the run publishes its own.
    void followImportRun(quint64 run, std::optional<ImportProgress> progress);
    // What run `run` publishes: taken while the store follows that run, dropped otherwise (a
    // cancelled run's late progress never reaches the sheet of the next one).
    void publishImportProgress(quint64 run, const ImportProgress& progress);
    // The run whose progress is shown; 0 for none.
    quint64 followedImportRun() const { return m_followedRun; }
    void setShowingImportSheet(bool showing);
    void setWatchImportPrompt(std::optional<WatchImportPrompt> prompt);
    void setWatchMissingPrompt(std::optional<WatchMissingPrompt> prompt);

Q_SIGNALS:
    void importProgressChanged();
    void showingImportSheetChanged();
    void watchImportPromptChanged();
    void watchMissingPromptChanged();

private:
    std::optional<ImportProgress> m_importProgress;
    quint64 m_followedRun = 0;
    bool m_isShowingImportSheet = false;
    std::optional<WatchImportPrompt> m_watchImportPrompt;
    std::optional<WatchMissingPrompt> m_watchMissingPrompt;
};

}  // namespace quelto::import

Q_DECLARE_METATYPE(quelto::import::ImportProgress)
