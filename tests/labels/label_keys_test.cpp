#include "labels/label_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "labels/fit_score.h"
#include "labels/label_editing.h"
#include "library/batch_edit_logic.h"
#include "library/tag_names.h"
#include "settings/artist_profile.h"
#include "settings/artist_profile_edits.h"
#include "support/name_pairs.h"
#include "values/remixer_extraction.h"

// Every comparison of names without regard to letter case, run over one table of name pairs:
// a pair the table calls one name is one name to each of them, in either order.
namespace quelto::labels {
namespace {

using testing_support::NamePair;
using testing_support::namePairs;

storage::Track trackLabelled(const QString& label, const QString& genre)
{
    storage::Track t;
    t.id = storage::TrackId{QStringLiteral("T1")};
    t.label = label;
    t.genre = genre;
    return t;
}

TEST(NameFolding, LabelKeysAndDuplicates)
{
    for (const NamePair& p : namePairs()) {
        for (const auto& [x, y] : {std::pair{p.a, p.b}, std::pair{p.b, p.a}}) {
            SCOPED_TRACE(std::string(p.why) + ": " + x.toStdString() + " / " + y.toStdString());
            EXPECT_EQ(labelKeyTrimmed(x) == labelKeyTrimmed(y), p.same);
            EXPECT_EQ(labelKeyUntrimmed(x) == labelKeyUntrimmed(y), p.same);
            EXPECT_EQ(labelKeySpacesAndTabs(x) == labelKeySpacesAndTabs(y), p.same);
            // A track labelled x names the label y, also with blanks around the text...
            EXPECT_EQ(namesLabel(x, y), p.same);
            EXPECT_EQ(namesLabel(QStringLiteral(" ") + x + QStringLiteral("\n"), y), p.same);
            const QString padded = QStringLiteral("\t") + x + QStringLiteral(" ");
            EXPECT_EQ(hasLabelKeyTrimmed(padded, labelKeyTrimmed(y)), p.same);
            // ...the New Label sheet refuses x beside y...
            EXPECT_EQ(isDuplicateLabelName(x, {QStringLiteral("Other"), y}), p.same);
            // ...and the scoring's groups and the label inspector's track set find it.
            const std::vector<storage::Track> tracks{trackLabelled(x, QStringLiteral("House"))};
            const std::vector<FitTrack> fitTracks{FitTrack::of(tracks.front())};
            EXPECT_EQ(fit::groupTracksByLabel(fitTracks).contains(labelKeyUntrimmed(y)), p.same);
            EXPECT_EQ(fit::trackIdsOnLabel(y, fitTracks).size(), p.same ? 1 : 0);
            EXPECT_EQ(lockedGenresOfLabel(tracks, y).size(), p.same ? 1 : 0);
        }
    }
}

TEST(NameFolding, ArtistProfileMatchAndDuplicates)
{
    for (const NamePair& p : namePairs()) {
        for (const auto& [x, y] : {std::pair{p.a, p.b}, std::pair{p.b, p.a}}) {
            SCOPED_TRACE(std::string(p.why) + ": " + x.toStdString() + " / " + y.toStdString());
            settings::ArtistProfile profile;
            profile.artistNames = {x};
            const QSet<QString> names = settings::foldedProfileNames(profile);
            EXPECT_EQ(settings::artistMatchesProfile(y, names), p.same);
            const QString featuring = QStringLiteral("Someone feat. ") + y;
            EXPECT_EQ(settings::artistMatchesProfile(featuring, names), p.same);
            profile.artistNames = {x, y};
            EXPECT_EQ(settings::foldedProfileNames(profile).size(), p.same ? 1 : 2);
            EXPECT_EQ(settings::parseArtistNamesText(x + QStringLiteral(", ") + y),
                      (p.same ? QStringList{x} : QStringList{x, y}));
            // The remixers read from a title count a name once as well.
            EXPECT_EQ(import::RemixerExtractor::joinDistinct({x, y}),
                      p.same ? x : x + QStringLiteral(", ") + y);
        }
    }
}

TEST(NameFolding, GenreAndTagTokens)
{
    using namespace library;
    for (const NamePair& p : namePairs()) {
        for (const auto& [x, y] : {std::pair{p.a, p.b}, std::pair{p.b, p.a}}) {
            SCOPED_TRACE(std::string(p.why) + ": " + x.toStdString() + " / " + y.toStdString());
            // Genres: the fit score's genre part, and the suggestions of the label sheets.
            EXPECT_EQ(fit::genrePart(x, QStringLiteral("Dub, ") + y), p.same ? 1.0 : 0.0);
            const std::vector<storage::Track> tracks{trackLabelled(QStringLiteral("L"), x)};
            Label label;
            label.genres = y;
            EXPECT_EQ(labelGenreSuggestions(tracks, {label}).size(), p.same ? 1 : 2);

            // Tags: the names given to a batch edit, its token list and its suggestions.
            EXPECT_EQ(normalisedTagNames({x, y}).size(), p.same ? 1 : 2);
            QStringList tokens;
            EXPECT_TRUE(batch_edit::addToken(tokens, x));
            EXPECT_EQ(batch_edit::addToken(tokens, y), !p.same);
            batch_edit::removeToken(tokens, y);
            EXPECT_EQ(tokens.size(), p.same ? 0 : 1);
            const std::vector<storage::Tag> allTags{
                {storage::TagId{QStringLiteral("T1")}, normalisedTagName(x), {}}};
            EXPECT_EQ(batch_edit::addTagSuggestions(allTags, {y}).size(), p.same ? 0 : 1);
        }
    }
}

// A stored key is folded again before it is compared: tag names and keys written lower-cased
// by earlier versions ("οδοσ" for "ΟΔΟΣ") still match what is typed today.
TEST(NameFolding, KeysLowerCasedBeforeStillMatch)
{
    const QString stored = QStringLiteral("ΑΛΦΑ ΟΔΟΣ").toLower();  // "αλφα οδοσ"
    EXPECT_EQ(labelKeyUntrimmed(stored), labelKeyTrimmed(QStringLiteral("Αλφα Οδος")));
    EXPECT_EQ(foldCase(stored), foldCase(QStringLiteral("αλφα οδος")));
    QStringList tokens{stored};
    EXPECT_FALSE(library::batch_edit::addToken(tokens, QStringLiteral("Αλφα Οδος")));
}

// The fast path for ASCII gives what the full fold gives.
TEST(NameFolding, AsciiTextFoldsAsTheFullRuleDoes)
{
    for (const QString& text : {QStringLiteral("Acme Records"), QStringLiteral("acme"),
                                QStringLiteral("ACME 12"), QStringLiteral(""),
                                QStringLiteral(" \t@[`{")}) {
        EXPECT_EQ(foldCase(text), text.toLower().toCaseFolded()) << text.toStdString();
        EXPECT_EQ(foldCase(QStringView(text)), foldCase(text));
    }
}

}  // namespace
}  // namespace quelto::labels
