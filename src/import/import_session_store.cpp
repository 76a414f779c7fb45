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
    m_importProgress = std::move(progress);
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
