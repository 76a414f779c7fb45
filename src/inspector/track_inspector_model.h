#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QFuture>
#include <QSize>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "curves/active_curve.h"
#include "labels/fit_score.h"
#include "labels/scoring_strictness.h"
#include "inspector/track_form.h"
#include "platform/result.h"
#include "storage/track_record.h"

namespace quelto::storage {
class DatabasePool;
}

namespace quelto::labels {
class LabelsViewModel;
class SpectrumCache;
}

namespace quelto::library {
class LibraryViewModel;
}

namespace quelto::inspector {

// The identity of one load of the shown track's complete row: its id and the content of the
// published row (Track::contentHash). Not its update time, which counts whole seconds: the
// running and completed writes of a short analysis can share one, and the complete row (band
// spectrum, waveform) would then stay on the analysis before.
struct HydrationKey {
    QString id;
    quint64 row = 0;
    friend bool operator==(const HydrationKey&, const HydrationKey&) = default;
};

// How long Show in File Manager waits for the file's location.
inline constexpr std::chrono::milliseconds kLocateFileDeadline{5000};
// What `locate` answers when it answers within `deadline`; none when it does not (a volume that
// does not respond), while it runs on, abandoned, on a thread of its own.
std::optional<QString> locateWithin(std::chrono::milliseconds deadline, std::function<std::optional<QString>()> locate);

// The state of the track inspector for the one track it shows: the stored row as the host
// publishes it, the editable draft, the complete row with the heavy columns and the decoded
// artwork, both loaded off the GUI thread, and the delayed save of notes and links.
//
// The host calls setTrack() with every republish of the shown track. A new id starts over: the
// previous track's notes and links are written at once, the draft is taken from the new row and
// unsaved form edits are dropped. The same id with another row (any write of it: new content,
// a new updatedAt) keeps the draft (fields the user has not touched follow the new row) and
// loads the heavy row and the artwork again.
// Loads carry the key and generation they were started for; a late one is dropped.
class TrackInspectorModel final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kNotesAutosaveDelay{400};

    struct Links {
        library::LibraryViewModel* library = nullptr;  // none: nothing is loaded or written
        std::shared_ptr<storage::DatabasePool> pool;   // the heavy row
        const labels::LabelsViewModel* labels = nullptr;  // label suggestions
        QSize artworkPixels{400, 400};                 // the decode size of the artwork
        // The complete row of a track; default: Track::fetchHeavyColumns on the pool.
        std::function<QFuture<std::optional<storage::Track>>(const QString& trackId)> fetchHeavy;
        // The decoded artwork of a file; default: decodeArtworkFileAsync (background priority).
        std::function<QFuture<QImage>(const QString& path, const QSize& pixels)> decodeArtwork;
        // The custom reference curves, oldest first; default: read on the pool.
        std::function<QFuture<Result<QList<labels::CustomReferenceCurve>>>()> fetchCustomCurves;
        // The stored default curve ("frequencyReferenceCurve"); none: electronic.
        std::function<QString()> storedCurve;
        // Where the track's file is now, from its bookmark (the row's, else the stored one);
        // none when there is no bookmark or it resolves to nothing. Runs off the GUI thread;
        // default: the bookmark resolver on the global pool.
        std::function<QFuture<std::optional<QString>>(const QString& trackId,
                                                      const std::optional<QByteArray>& bookmark)>
            locateFile;
        // Shows a file in the file manager without blocking (none: the action is idle).
        std::function<void(const QString& path)> revealFile;
        // Label matches: the setting "labelMatchesShown" (none: 5), the strictness's stored text
        // and value, and the process's spectrum cache (none: every click reads the database).
        std::function<int()> labelMatchesShown;
        std::function<QString()> strictnessText;
        std::function<labels::ScoringStrictness()> strictness;
        labels::SpectrumCache* spectrumCache = nullptr;
    };

    explicit TrackInspectorModel(Links links, QObject* parent = nullptr);
    ~TrackInspectorModel() override;

    // ---- the shown track ----
    void setTrack(const storage::Track& track);
    bool hasTrack() const { return m_hasTrack; }
    const storage::Track& track() const { return m_track; }
    const storage::Track& draft() const { return m_draft; }
    const std::optional<storage::Track>& heavyTrack() const { return m_heavy; }
    // The heavy row when loaded, else the draft.
    const storage::Track& displayedTrack() const { return m_heavy ? *m_heavy : m_draft; }
    // The artwork at `Links::artworkPixels` (the size the well shows it).
    const QImage& artworkImage() const { return m_artwork; }
    // The shown track's artwork decoded again to fill `pixels` (the enlarged preview), off the
    // GUI thread; a null image when the track has none.
    QFuture<QImage> decodeArtworkAt(const QSize& pixels) const;
    HydrationKey hydrationKey() const { return {m_track.id.value, m_trackContent}; }

    // ---- the metadata form ----
    // Applies `edit` to the draft (the view's field edits); notes and link changes schedule
    // the delayed save.
    void editDraft(const std::function<void(storage::Track&)>& edit);
    bool hasUnsavedMetadataChanges() const;
    void discardMetadataEdits();
    // Writes the fields that differ from the row the draft was taken from.
    void saveMetadata();
    // Reads the tags from the file again, then takes the whole draft from the listed row (also
    // when the read failed: unsaved edits are dropped, as the dialog says).
    void extractFromFile();
    const FormSuggestions& suggestions() const { return m_suggestions; }
    // Recomputes the suggestion lists from the library and the labels.
    void refreshSuggestions();
    // The names of the live labels, as the label store lists them.
    QStringList labelNames() const;

    // ---- artwork ----
    void storeArtworkData(const QByteArray& bytes);
    void storeArtworkFile(const QString& localPath);
    void clearArtwork();
    void reloadArtwork();

    // ---- rating, own work, tags ----
    // Shows `rating` at once and writes it; once the write has ended the stars show the stored
    // rating again (the old one after a failed write).
    void setRating(int rating);
    // Writes the flag; what is shown follows the republished track, not the click.
    void setOwnWork(bool ownWork);
    void addTag(const QString& name);
    void removeTag(const QString& tagId);
    std::vector<storage::Tag> tags() const;
    const QStringList& tagSuggestions() const { return m_tagSuggestions; }

    // ---- frequency profile ----
    // The picked curve while this track is shown, else the stored default resolved against the
    // custom curves.
    curves::ActiveCurve activeCurve() const;
    bool hasCurveOverride() const { return m_curveOverride.has_value(); }
    // Compares against `curve` until another track is shown; the setting is never written.
    void pickCurve(const curves::ActiveCurve& curve);
    const QList<labels::CustomReferenceCurve>& customCurves() const { return m_customCurves; }
    // Reads the custom curves again (a curve was saved or deleted elsewhere).
    void reloadCustomCurves();
    // The stored default changed: shown again unless a curve was picked.
    void followStoredCurve() { Q_EMIT curveChanged(); }

    // ---- analysis ----
    // Puts the track back in the analysis queue.
    void reanalyze();
    // Points the track at `path`; a refusal arrives as relinkRefused with the library's words.
    void relink(const QString& path);
    // Moves the track to Recently Deleted.
    void removeFromLibrary();

    // ---- label matches ----
    // The labels that fit the track best (30 or more), ranked off the GUI thread.
    const std::vector<labels::FitScore>& labelMatches() const { return m_matches; }
    bool hasLabels() const;
    // Track id, label count, strictness, track count, the setting and the shown track's
    // scored figures, joined by "|".
    QString labelRankingKey() const;
    // Ranks again when the key changed since the last run (a label or track added, a setting).
    void followRankingKey();
    // Compares the chart against the label's sound profile.
    void showLabelProfile(const labels::FitScore& score);

    // ---- file details ----
    // Finds the file off the GUI thread and shows it in the file manager, or says it is missing.
    void revealFile();

    // ---- store links ----
    bool linksExpanded() const { return m_linksExpanded; }
    void setLinksExpanded(bool expanded);

    // ---- notes and links autosave ----
    // Writes a copy of the draft's notes and links now and cancels the pending save.
    void flushNotesAutosave();
    bool isNotesAutosavePending() const { return m_notesTimer.isActive(); }

    // Operations started and not ended (for tests).
    int operationsInFlight() const { return m_inFlight; }

Q_SIGNALS:
    // Another track (or none) is shown: every section reads everything again.
    void trackSwitched();
    // The same track was republished (new row values).
    void trackRepublished();
    // The draft changed outside the user's typing (switch, discard, extraction, or a republish
    // that moved untouched fields): fields show it again; after a republish a focused field
    // keeps its text.
    void draftReset(bool byRepublish);
    // Any change of the draft, typing included.
    void draftChanged();
    void heavyTrackChanged();
    void artworkChanged();
    void suggestionsChanged();
    void linksExpandedChanged();
    // The library's tags changed, or another track is shown: chips and suggestions again.
    void tagsChanged();
    // The active curve or the custom-curve list changed.
    void curveChanged();
    // The shown track's file could not be found for a reveal.
    void fileMissing();
    void relinkRefused(const QString& message);
    void labelMatchesChanged();

private:
    void resetForNewTrack(const storage::Track& track);
    void refreshTags();
    QCoro::Task<> loadCustomCurves(quint64 generation);
    QCoro::Task<> locateAndReveal(QString trackId, std::optional<QByteArray> bookmark);
    void rankLabelMatches();
    static QCoro::Task<> awaitRanking(QPointer<TrackInspectorModel> self, quint64 generation,
                                      QCoro::Task<std::optional<std::vector<labels::FitScore>>> ranking);
    QCoro::Task<> buildProfile(labels::FitScore score, quint64 generation);
    static QCoro::Task<> awaitRelink(QPointer<TrackInspectorModel> self,
                                     QCoro::Task<std::optional<QString>> operation);
    void startHydration();
    QCoro::Task<> hydrate(HydrationKey key, quint64 generation);
    QCoro::Task<> buildSuggestions(quint64 generation);
    QCoro::Task<> loadArtwork(HydrationKey key, quint64 generation);
    void scheduleNotesAutosave();
    void saveNotesAndLinks(const storage::Track& copy);
    void runLibraryOperation(QCoro::Task<> operation, const QString& trackId,
                             std::function<void(TrackInspectorModel&)> after);
    static QCoro::Task<> awaitOperation(QPointer<TrackInspectorModel> self, QCoro::Task<> operation,
                                        QString trackId,
                                        std::function<void(TrackInspectorModel&)> after);

    Links m_links;
    bool m_hasTrack = false;
    storage::Track m_track;
    quint64 m_trackContent = 0;  // m_track.contentHash()
    storage::Track m_draft;
    std::optional<storage::Track> m_heavy;
    QImage m_artwork;
    bool m_linksExpanded = false;
    FormSuggestions m_suggestions;
    bool m_suggestionsStale = true;  // the library's list changed since m_suggestions was made
    quint64 m_suggestionsGeneration = 0;
    quint64 m_labelsVersion = 0;  // counts the labels' changes
    QStringList m_tagSuggestions;
    std::vector<labels::FitScore> m_matches;
    std::shared_ptr<const std::vector<labels::Label>> m_sharedLabels;  // none: taken at the next ranking
    QString m_rankedKey;
    quint64 m_rankGeneration = 0;
    bool m_rankingKeyQueued = false;
    quint64 m_profileGeneration = 0;
    std::optional<curves::ActiveCurve> m_curveOverride;
    QList<labels::CustomReferenceCurve> m_customCurves;
    quint64 m_curveGeneration = 0;
    quint64 m_hydrationGeneration = 0;
    quint64 m_artworkGeneration = 0;
    QTimer m_notesTimer;
    quint64 m_notesGeneration = 0;
    int m_inFlight = 0;
};

}  // namespace quelto::inspector
