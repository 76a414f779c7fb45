#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <span>
#include <vector>

#include "labels/label_record.h"
#include "storage/record_io.h"
#include "storage/track_record.h"

// The rules of editing one label by hand: the inspector's draft against the stored record it
// came from, what the inspector derives from the library for a label, and the record the New
// Label sheet builds from what was typed.
namespace quelto::labels {

// --- the draft ---

// The columns (and their values) in which `draft` differs from `base`, in column order.
// id, created_at, updated_at and deleted_at are never part of an edit.
struct LabelColumnChanges {
    QStringList columns;
    std::vector<storage::DbValue> values;
    bool isEmpty() const { return columns.isEmpty(); }
};
LabelColumnChanges changedLabelColumns(const Label& base, const Label& draft);

// The draft after the stored record moved from `base` to `stored`: each field the user left as
// it was in `base` takes the stored value, each edited field keeps the edit. The identity and
// timestamps are the stored record's.
Label rebaseLabelDraft(const Label& base, const Label& draft, const Label& stored);

// Text bindings of optional fields: empty text is no value; other text is kept exactly as
// typed (strings) or read as a whole number with no white space anywhere (numbers).
std::optional<QString> optionalTextFromEdit(const QString& text);
std::optional<qint64> optionalWholeNumberFromEdit(const QString& text);
QString wholeNumberText(const std::optional<qint64>& value);

// "mailto:" and the trimmed address, when it holds an "@" and parses.
std::optional<QUrl> mailtoURL(const std::optional<QString>& address);

// --- what the inspector derives from the library ---

// Track genres (whole, trimmed) then label genres (comma items), first spelling of each folded
// genre (foldCase) wins, sorted case-insensitively.
QStringList labelGenreSuggestions(std::span<const storage::Track> tracks,
                                  const std::vector<Label>& labels);
// The trimmed genres, folded (foldCase), of the tracks whose label as it is folds like the name
// (labelKeyUntrimmed on both sides); the genre field tests a token against them folded.
QSet<QString> lockedGenresOfLabel(std::span<const storage::Track> tracks,
                                  const QString& labelName);
// The same over tracks held elsewhere (a pass that picked them out copies no track).
QSet<QString> lockedGenresOfLabel(std::span<const storage::Track* const> tracks, const QString& labelName);

// Means of bandLow, bandMid and bandHigh over the tracks whose label, trimmed and folded, equals
// the name folded (the name itself untrimmed), each over the tracks that have it;
// 0 where none has it.
struct BandMeans {
    double low = 0;
    double mid = 0;
    double high = 0;
};
BandMeans labelBandMeans(std::span<const storage::Track> tracks, const QString& labelName);
BandMeans labelBandMeans(std::span<const storage::Track* const> tracks, const QString& labelName);
// 10 · log10(mean / share) when both are above 0.
std::optional<double> bandDeviationDb(double mean, double share);
// "+1.5 dB", "-0.3 dB" ("%+.1f dB").
QString deviationText(double db);

// "1 track in your library on this label", "N tracks in your library on this label".
QString trackCountLine(qint64 count);
// "Median from 1 track", "Median from 2 tracks", "Median + ±1σ from N tracks".
QString profileCaption(int trackCount);

// --- the New Label sheet ---

// The typed name names (namesLabel) one of `names`. A blank name never matches.
bool isDuplicateLabelName(const QString& typedName, const QStringList& names);

struct NewLabelInput {
    QString name;
    QString labelOwner;
    QString submissionEmail;
    QString location;
    QString websiteURL;
    QString arName;
    QString submissionURL;
    QString genres;
    int rating = 0;
    std::optional<LabelType> labelType;
    QString tempoLow;
    QString tempoHigh;
    QString notes;
};
// The tempo text trimmed, read as a whole number (optional sign, ASCII digits, 64-bit range).
std::optional<qint64> tempoFromText(const QString& text);
// The row the sheet inserts: texts trimmed (blank is NULL), web addresses normalised, rating
// clamped to 0..5, status "pending", both timestamps `now`.
Label newLabelFromInput(const NewLabelInput& input, const LabelId& id, const QString& now);

}  // namespace quelto::labels
