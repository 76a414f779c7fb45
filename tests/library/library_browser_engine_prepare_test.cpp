/*
 * Checks LibraryBrowserEngine::prepareIndex in two steps over one generated, repeatable list of
 * tracks. First, a result made with a chunk as large as the list is compared with values worked
 * out track by track and with a plain sort. Then results made with other chunk sizes are compared
 * with that single-chunk result, so the second test proves little while the first one fails. Each
 * parameter case supplies the live flag and the sort order, and both tests run for it.
 */
#include "library/library_browser_engine.h"

#include <cctype>
#include <random>

#include <gtest/gtest.h>

#include "support/filter_fixtures.h"

// A list's index made ahead of its publication in chunks on several threads is the index made
// in one piece: the same keys, option values, counts and lists, text keys and order, and a
// text pool that serves later changes alike.
namespace quelto::library {
namespace {

using storage::Track;

// One more than a multiple of 1000, so that chunks of 1000 rows leave a single row over.
constexpr int kPreparedTrackCount = 3001;

// Tracks with the texts a library repeats, in several spellings (case, accents composed and
// decomposed, padding, comma lists), and absent or empty fields. Equal texts are one shared
// string, as the library's decoder gives them.
std::vector<Track> tracksWithRepeatedTexts()
{
    // The fixed seed and plain modulo give the same tracks on each run and platform; the
    // standard's distributions may differ between libraries. Adding or moving a draw changes the
    // values drawn after it.
    std::mt19937 random(20261214);
    // The list must not be empty: its size is the divisor.
    const auto pick = [&random](const QStringList& from) {
        return from.at(static_cast<qsizetype>(random() % static_cast<unsigned>(from.size())));
    };
    // Absent about one time in five. The text is picked before the call, so a draw is spent on it
    // even when it is dropped.
    const auto maybe = [&random](const QString& text) -> std::optional<QString> {
        return random() % 5 == 0 ? std::nullopt : std::optional<QString>(text);
    };
    const QStringList names{QStringLiteral("Deep"),        QStringLiteral("deep"),
                            QStringLiteral("DEEP"),        QStringLiteral("\u00c9lan"),
                            QStringLiteral("E\u0301lan"),  QStringLiteral("elan"),
                            QStringLiteral(" Spaced "),    QStringLiteral(""),
                            QStringLiteral("Track 2"),     QStringLiteral("Track 10"),
                            QStringLiteral("\u00dcnter"),  QStringLiteral("alpha"),
                            QStringLiteral("Beta, Gamma"), QStringLiteral("beta,gamma"),
                            QStringLiteral("Omega ,  Psi")};
    // The null string at the end becomes a field that is present but empty, which is not the same
    // as the nullopt that maybe returns.
    const QStringList keys{QStringLiteral("Am"), QStringLiteral("C#"), QStringLiteral("8A"),
                           QStringLiteral("F minor"), QString()};
    const QStringList mixes{QStringLiteral("Original Mix"), QStringLiteral("Extended Mix"),
                            QStringLiteral("Remix"), QStringLiteral("Dub Mix")};
    const QStringList suffixes{QStringLiteral(".flac"), QStringLiteral(".WAV"),
                               QStringLiteral(".mp3"), QString()};
    QSet<QString> shared;
    // Inserting a text the set already holds returns the stored element, so equal texts come back
    // as copies of the first one and share its data. Spellings such as "Deep" and "deep" are not
    // equal and stay apart.
    const auto share = [&shared](std::optional<QString> text) -> std::optional<QString> {
        return text ? std::optional<QString>(*shared.insert(*text)) : std::nullopt;
    };
    std::vector<Track> tracks;
    for (int i = 0; i < kPreparedTrackCount; ++i) {
        Track t;
        t.id = storage::TrackId{QStringLiteral("T%1").arg(i)};
        t.filePath = QStringLiteral("/music/%1%2").arg(i).arg(pick(suffixes));
        // At most 15 names times 37 numbers make 555 titles, so 3001 tracks must repeat some and a
        // sort by title has ties to settle. Titles do not pass through share.
        t.title = maybe(pick(names) + QStringLiteral(" %1").arg(i % 37));
        // Many artists appear once in a library: their names are in one chunk's pool alone.
        t.artist = share(i % 7 == 0 ? QStringLiteral("Solo %1").arg(i) : maybe(pick(names)));
        // Present for about 4 tracks in 15: a third pass the first draw, and four fifths of those
        // pass maybe.
        t.remixers = share(random() % 3 == 0 ? maybe(pick(names)) : std::nullopt);
        t.album = share(maybe(pick(names)));
        t.label = share(maybe(pick(names)));
        t.genre = share(maybe(pick(names)));
        t.musicalKey = share(maybe(pick(keys)));
        t.mixType = share(maybe(pick(mixes)));
        if (random() % 4 != 0) {
            t.year = 2000 + static_cast<qint64>(random() % 25);
        }
        if (random() % 3 != 0) {
            // From 80.0 to 169.9 in steps of a tenth.
            t.bpm = 80.0 + static_cast<double>(random() % 900) / 10.0;
        }
        // The same for each track, so in the case sorted by added date every row ties and only the
        // rule for ties decides the order.
        t.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
        tracks.push_back(std::move(t));
    }
    return tracks;
}

struct PrepareCase {
    const char* name;
    // Decides whether option values, counts and menu options are expected; for a list that is not
    // live they must stay empty.
    bool isLive;
    TrackSortOrder order;
};

const PrepareCase kPrepareCases[] = {
    {"live, unsorted", true, {}},
    {"live, by title", true, {{TrackSortKey::Title, SortDirection::Forward}}},
    {"live, by label reversed then year",
     true,
     {{TrackSortKey::Label, SortDirection::Reverse}, {TrackSortKey::Year, SortDirection::Forward}}},
    {"live, by artist then BPM reversed",
     true,
     {{TrackSortKey::Artist, SortDirection::Forward}, {TrackSortKey::Bpm, SortDirection::Reverse}}},
    {"live, by genre then key",
     true,
     {{TrackSortKey::Genre, SortDirection::Forward}, {TrackSortKey::Key, SortDirection::Forward}}},
    {"recently deleted, by added", false, {{TrackSortKey::Added, SortDirection::Reverse}}},
    {"recently deleted, by album", false, {{TrackSortKey::Album, SortDirection::Forward}}},
};

class PreparedIndexChunks : public testing::TestWithParam<PrepareCase> {
protected:
    // Made at the first call and kept, so all cases read the same list and pay for it once.
    static const std::vector<Track>& tracks()
    {
        static const std::vector<Track> made = tracksWithRepeatedTexts();
        return made;
    }
    // Fixed, so that the expected text order does not depend on the machine's locale.
    const QLocale locale{QLocale::English, QLocale::UnitedStates};

    // Within one case the chunk size is the only thing that differs between two results.
    std::shared_ptr<LibraryBrowserEngine::PreparedIndex> prepare(std::size_t rowsPerChunk) const
    {
        return LibraryBrowserEngine::prepareIndex(tracks(), GetParam().isLive, GetParam().order,
                                                  locale, true, rowsPerChunk);
    }
};

// The index made in one chunk holds what each track gives on its own.
TEST_P(PreparedIndexChunks, OneChunkHoldsWhatEachTrackGives)
{
    const std::vector<Track>& all = tracks();
    const auto whole = prepare(all.size());
    ASSERT_EQ(whole->keys.size(), all.size());
    FilterOptionCounts counts;
    for (std::size_t row = 0; row < all.size(); ++row) {
        SCOPED_TRACE(row);
        const TrackFilterKeys keys = TrackFilterKeys::of(all[row]);
        ASSERT_EQ(whole->keys[row], keys);
        if (GetParam().isLive) {
            ASSERT_EQ(whole->optionValues[row], FilterOptionCounts::valuesOf(all[row], keys));
            // The value was just found equal to the track's own, so these sums are a fair total to
            // hold against optionCounts.
            counts.add(whole->optionValues[row]);
        }
    }
    if (GetParam().isLive) {
        EXPECT_EQ(whole->optionCounts, counts);
        EXPECT_EQ(whole->options, computeFilterOptions(all));
    } else {
        EXPECT_TRUE(whole->optionValues.empty());
        EXPECT_EQ(whole->options, LibraryFilterOptions{});
    }
    std::vector<Track> sorted = all;
    sortTracks(sorted, GetParam().order, TextCollation(locale));
    ASSERT_TRUE(whole->orderValid);
    EXPECT_EQ(whole->orderFor, GetParam().order);
    std::vector<Track> inOrder;
    // The order holds row numbers into the unsorted list. They are turned into ids because the
    // sorted copy no longer knows its rows; ids are unique here, so a row missing or listed twice
    // shows up as well.
    for (const int row : whole->order) {
        inOrder.push_back(all[static_cast<std::size_t>(row)]);
    }
    EXPECT_EQ(test::idsOf(inOrder), test::idsOf(sorted));
}

// Chunk boundaries anywhere (one row past a chunk, chunks of a handful of rows, a last chunk
// of one row) change nothing.
TEST_P(PreparedIndexChunks, ChunksMakeWhatOneChunkMakes)
{
    const std::vector<Track>& all = tracks();
    const auto whole = prepare(all.size());
    const TextCollation collation(locale);
    // Of 3001 rows, sevens leave 5 over, 97s leave 91, and both 1000 and 3000 leave 1. A size of
    // zero has to give the same index too.
    for (const std::size_t rowsPerChunk :
         {std::size_t{0}, std::size_t{7}, std::size_t{97}, std::size_t{1000}, all.size() - 1}) {
        SCOPED_TRACE(testing::Message() << rowsPerChunk << " rows per chunk");
        const auto chunked = prepare(rowsPerChunk);
        EXPECT_EQ(chunked->keys, whole->keys);
        EXPECT_EQ(chunked->optionValues, whole->optionValues);
        EXPECT_EQ(chunked->optionCounts, whole->optionCounts);
        EXPECT_EQ(chunked->options, whole->options);
        EXPECT_EQ(chunked->orderValid, whole->orderValid);
        EXPECT_EQ(chunked->orderFor, whole->orderFor);
        EXPECT_EQ(chunked->order, whole->order);
        ASSERT_EQ(chunked->textKeys.size(), whole->textKeys.size());
        for (const auto& [key, textKeys] : whole->textKeys) {
            // With the sizes equal, finding each key of the whole index here means both hold the
            // same set of keys.
            const std::vector<TextSortKey>& made = chunked->textKeys.at(key);
            ASSERT_EQ(made.size(), all.size());
            for (std::size_t row = 0; row < all.size(); ++row) {
                // Compared with a key collated afresh rather than with the single-chunk one, so a
                // mistake common to both results is caught too.
                ASSERT_EQ(made[row].compare(collation.sortKey(sortText(all[row], key))), 0)
                    << "row " << row;
            }
        }
        // The merged pool holds every text the chunks' pools held, and what it has worked out
        // serves a later change of any track as the track's own keys would.
        EXPECT_EQ(chunked->textPool.textCount(), whole->textPool.textCount());
        // A copy, because making keys may add texts to the pool it is given. The count after the
        // loop then tells whether any track needed a text the merged pool lacked.
        TrackKeyPool pool = chunked->textPool;
        for (const Track& track : all) {
            ASSERT_EQ(TrackFilterKeys::of(track, &pool), TrackFilterKeys::of(track))
                << track.id.value.toStdString();
        }
        EXPECT_EQ(pool.textCount(), whole->textPool.textCount()) << "nothing was missing";
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, PreparedIndexChunks, testing::ValuesIn(kPrepareCases),
                         [](const testing::TestParamInfo<PrepareCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, so case names must still differ once
                             // stripped: "live, by title" becomes "livebytitle".
                             std::string name;
                             for (const char* c = param.param.name; *c; ++c) {
                                 // The cast matters because isalnum is undefined for negative char
                                 // values.
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

}  // namespace
}  // namespace quelto::library
