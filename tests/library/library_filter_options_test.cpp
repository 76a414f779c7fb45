/*
 * Checks which filter choices are derived from a set of tracks. Each table row supplies small
 * functions that fill in one track apiece, and a check that runs on the options computed from all
 * of them. The rows cover trimming, case, duplicates, ordering and the empty library.
 */
#include "library/library_filter_options.h"

#include <functional>

#include <gtest/gtest.h>

namespace quelto::library {
namespace {

using storage::Track;

// Builds a track whose id and path differ for each n. The fill runs last so that a row can replace
// these defaults; the default path has no extension, so rows about other fields bring in no file
// type.
Track track(int n, const std::function<void(Track&)>& fill)
{
    Track t;
    t.id = storage::TrackId{QStringLiteral("T%1").arg(n)};
    t.filePath = QStringLiteral("/music/%1").arg(n);
    fill(t);
    return t;
}

QStringList texts(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items) {
        out << QString::fromLatin1(item);
    }
    return out;
}

struct OptionsCase {
    // Used as the test name suffix, so it must be unique in the table and made of letters, digits
    // or underscores.
    const char* name;
    std::vector<std::function<void(Track&)>> tracks;
    std::function<void(const LibraryFilterOptions&)> check;
};

class FilterOptions : public testing::TestWithParam<OptionsCase> {};

TEST_P(FilterOptions, Table)
{
    std::vector<Track> tracks;
    int n = 0;
    for (const auto& fill : GetParam().tracks) {
        tracks.push_back(track(n++, fill));
    }
    GetParam().check(computeFilterOptions(tracks));
}

// Expected lists are compared in order. Text sorts by code point, which is why "House" and
// "Techno" come before "house", while years sort as numbers, with 999 ahead of 2020.
const OptionsCase kOptionsCases[] = {
    {"LabelsTrimmedAndCaseSensitive",
     {[](Track& t) { t.label = QStringLiteral("Deep"); },
      [](Track& t) { t.label = QStringLiteral("Deep "); },
      [](Track& t) { t.label = QStringLiteral("deep"); },
      [](Track& t) { t.label = QStringLiteral(" \n"); }},
     [](const LibraryFilterOptions& o) { EXPECT_EQ(o.labels, texts({"Deep", "deep"})); }},
    {"ArtistsFromArtistAndRemixers",
     {[](Track& t) {
         // Both fields are split at commas and merged: "A, B" and "B, C" give A, B, C, with the
         // shared B listed once.
         t.artist = QStringLiteral("A, B");
         t.remixers = QStringLiteral("B, C");
     }},
     [](const LibraryFilterOptions& o) { EXPECT_EQ(o.artists, texts({"A", "B", "C"})); }},
    {"FileTypesUpperCasedAndNonEmpty",
     {[](Track& t) { t.filePath = QStringLiteral("/m/a.mp3"); },
      [](Track& t) { t.filePath = QStringLiteral("/m/b.MP3"); },
      [](Track& t) { t.filePath = QStringLiteral("/m.d/noext"); }},
     [](const LibraryFilterOptions& o) { EXPECT_EQ(o.fileTypes, texts({"MP3"})); }},
    {"BpmBuckets",
     {[](Track& t) { t.bpm = 120.0; }, [](Track& t) { t.bpm = 123.9; },
      [](Track& t) { t.bpm = 125.0; }},
     [](const LibraryFilterOptions& o) {
         // 120.0 and 123.9 both fall in the bucket that starts at 120, and 125.0 opens the next
         // one. No bucket is offered for a range without tracks.
         EXPECT_EQ(o.bpmBuckets, (std::vector<BpmBucket>{{120}, {125}}));
     }},
    {"MixTypesKnownOnlyInListOrder",
     {[](Track& t) { t.mixType = QStringLiteral("Remix"); },
      [](Track& t) { t.mixType = QStringLiteral("Original Mix"); },
      [](Track& t) { t.mixType = QStringLiteral("remix"); }},
     [](const LibraryFilterOptions& o) { EXPECT_EQ(o.mixTypes, texts({"Original Mix", "Remix"})); }},
    {"YearsNumerically",
     {[](Track& t) { t.year = 2020; }, [](Track& t) { t.year = 999; },
      [](Track& t) { t.year = 2020; }},
     [](const LibraryFilterOptions& o) { EXPECT_EQ(o.years, (std::vector<qint64>{999, 2020})); }},
    {"GenresByCodePoint",
     {[](Track& t) { t.genre = QStringLiteral("house"); },
      [](Track& t) { t.genre = QStringLiteral("Techno"); },
      [](Track& t) { t.genre = QStringLiteral(" House"); }},
     [](const LibraryFilterOptions& o) { EXPECT_EQ(o.genres, texts({"House", "Techno", "house"})); }},
    {"NoTracksNoOptions", {}, [](const LibraryFilterOptions& o) {
         EXPECT_EQ(o, LibraryFilterOptions{});
     }},
};

INSTANTIATE_TEST_SUITE_P(Options, FilterOptions, testing::ValuesIn(kOptionsCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quelto::library
