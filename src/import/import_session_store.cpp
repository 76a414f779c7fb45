/*
 * Holds the import state that the sheet and prompts show, and emits a signal after each
 * assignment. setImportProgress and followImportRun assign progress unconditionally and decide
 * which run is followed, while publishImportProgress is filtered by that run id. A run must
 * therefore be followed before anything it publishes is taken.
 */
#include "import/import_session_store.h"

#include "import/import_texts.h"

namespace quelto::import {

ImportProgress ImportProgress::starting()
{
    ImportProgress progress;
    progress.currentFileName = texts::kScanning;
    return progress;
}

ImportSessionStore::ImportSessionStore(QObject* parent) : QObject(parent) {}

void ImportSessionStore::setImportProgress(std::optional<ImportProgress> progress)
{
    followImportRun(0, std::move(progress));
}

void ImportSessionStore::followImportRun(quint64 run, std::optional<ImportProgress> progress)
{
    // Both members change before the signal, so a directly connected slot reads a matching run and
    // progress.
    m_followedRun = run;
    m_importProgress = std::move(progress);
    Q_EMIT importProgressChanged();
}

void ImportSessionStore::publishImportProgress(quint64 run, const ImportProgress& progress)
{
    // The test for 0 is needed by itself: while no run is followed, m_followedRun is 0 too, and a
    // publication with run 0 would pass the comparison.
    if (run == 0 || run != m_followedRun) {
        return;
    }
    m_importProgress = progress;
    Q_EMIT importProgressChanged();
}

void ImportSessionStore::setShowingImportSheet(bool showing)
{
    m_isShowingImportSheet = showing;
    Q_EMIT showingImportSheetChanged();
}

void ImportSessionStore::setWatchImportPrompt(std::optional<WatchImportPrompt> prompt)
{
    m_watchImportPrompt = std::move(prompt);
    Q_EMIT watchImportPromptChanged();
}

void ImportSessionStore::setWatchMissingPrompt(std::optional<WatchMissingPrompt> prompt)
{
    m_watchMissingPrompt = std::move(prompt);
    Q_EMIT watchMissingPromptChanged();
}

}  // namespace quelto::import
