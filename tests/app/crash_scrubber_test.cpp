/*
 * Checks that home paths, volume paths and UUIDs are taken out of crash report text and JSON. A
 * table of input and expected strings drives scrubText, and the later tests pass whole JSON
 * objects through scrubDictionary, scrubValue, scrubEvent and scrubBreadcrumb. Those tests build
 * both input and expectation with fromJson, so they compare parsed structure rather than literal
 * layout. Two effects are covered: text is rewritten with <PATH> or <ID>, and some keys vanish
 * together with their values.
 */
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "app/crash_scrubber.h"

namespace quelto::app {
namespace {

struct ScrubCase {
    const char* name;
    const char* text;
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ScrubCase. It makes a failing row show its name instead of a dump of the struct's bytes.
void PrintTo(const ScrubCase& c, std::ostream* os) { *os << c.name; }

class ScrubText : public testing::TestWithParam<ScrubCase> {};

TEST_P(ScrubText, ReplacesPathsAndIdentifiers)
{
    EXPECT_EQ(scrubText(QString::fromUtf8(GetParam().text)).toStdString(), GetParam().expected);
}

// Rooted paths lose only their prefix: /home/ann/Music/Set 1/a.wav keeps Music/Set 1/a.wav, blanks
// included. The ~/ form is swallowed up to the first blank, so "~/Music/x y.wav" leaves " y.wav".
// UuidInPath needs both replacements in one string, and NotAUuid stays whole because its last
// group has 10 digits instead of 12.
const ScrubCase kScrubCases[] = {
    {"MacHome", "/Users/ann/Music/Set 1/a.wav", "<PATH>Music/Set 1/a.wav"},
    {"MacVolume", "/Volumes/Drive/b.flac", "<PATH>b.flac"},
    {"HomeShorthandEndsAtBlank", "~/Music/x y.wav", "<PATH> y.wav"},
    {"LinuxHome", "open /home/ann/Music/Set 1/a.wav failed", "open <PATH>Music/Set 1/a.wav failed"},
    {"MediaUser", "/media/ann/USB DISK/c.wav", "<PATH>USB DISK/c.wav"},
    {"RunMediaUser", "/run/media/ann/Drive/c.wav", "<PATH>Drive/c.wav"},
    {"EveryMatch", "/home/ann/a.wav and /home/bob/b.wav", "<PATH>a.wav and <PATH>b.wav"},
    {"UpperUuid", "track 0F8FAD5B-D9CB-469F-A165-70867728950E failed", "track <ID> failed"},
    {"LowerUuid", "track 0f8fad5b-d9cb-469f-a165-70867728950e failed", "track <ID> failed"},
    {"UuidInPath", "/home/ann/.local/share/quelto/artwork/0F8FAD5B-D9CB-469F-A165-70867728950E.jpg",
     "<PATH>.local/share/quelto/artwork/<ID>.jpg"},
    {"NothingPersonal", "database is locked (5)", "database is locked (5)"},
    {"NotAUuid", "0F8FAD5B-D9CB-469F-A165-7086772895", "0F8FAD5B-D9CB-469F-A165-7086772895"},
    {"Empty", "", ""},
};

// The row name becomes part of the test name, so GoogleTest needs it to be unique, non-empty and
// made of letters and digits, without blanks or dashes.
INSTANTIATE_TEST_SUITE_P(Table, ScrubText, testing::ValuesIn(kScrubCases),
                         [](const testing::TestParamInfo<ScrubCase>& param) {
                             return std::string(param.param.name);
                         });

// The text must be valid JSON with an object at its root. Anything else yields an empty object
// without an error, so a typo in a literal shows up only through the comparison.
QJsonObject fromJson(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(ScrubDictionary, DropsPersonalKeysAtEveryDepthAndScrubsValues)
{
    const QJsonObject in = fromJson(R"json({
        "stage": "track_analysis",
        "file_path": "/home/ann/a.wav",
        "track_title": "Secret",
        "File_Path": "/home/ann/kept-key.wav",
        "attempt": 3,
        "cancelled": false,
        "nested": {"artist": "Ann", "label_name": "L", "curve_name": "C", "library_path": "/x",
                   "note": "~/x.wav", "deeper": {"file_path": "/y", "keep": "z"}},
        "list": ["/home/ann/a.wav", 7, {"track_title": "T", "ok": "fine"}]
    })json");
    // Keys are matched by exact case: file_path is dropped, while File_Path survives and only its
    // value is scrubbed. Dropping also reaches objects nested in objects and in lists, whereas
    // numbers and booleans pass through as they are.
    const QJsonObject expected = fromJson(R"json({
        "stage": "track_analysis",
        "File_Path": "<PATH>kept-key.wav",
        "attempt": 3,
        "cancelled": false,
        "nested": {"note": "<PATH>", "deeper": {"keep": "z"}},
        "list": ["<PATH>a.wav", 7, {"ok": "fine"}]
    })json");
    EXPECT_EQ(scrubDictionary(in), expected);
    EXPECT_EQ(scrubValue(QJsonValue(42.5)), QJsonValue(42.5));
}

TEST(ScrubEvent, ScrubsEveryPartThatCanHoldPersonalText)
{
    const QJsonObject in = fromJson(R"json({
        "event_id": "abc",
        "release": "0.1.0 (1)",
        "breadcrumbs": [{"message": "analysing /home/ann/a.wav", "category": "analysis",
                         "data": {"file_path": "/home/ann/a.wav", "ext": "wav"}},
                        {"category": "no message"}],
        "exception": [{"type": "database", "value": "cannot open /media/ann/Disk/x.flac",
                       "code": 3}],
        "message": {"formatted": "partial parse of ~/Music/a.wav", "params": ["/home/ann/a.wav"]},
        "extra": {"track_title": "T", "n": "0F8FAD5B-D9CB-469F-A165-70867728950E"},
        "contexts": {"extra": {"stage": "tags_load", "file_path": "/p"},
                     "os": {"name": "debian"}},
        "debug_meta": {"images": [{"code_file": "/home/ann/bin/quelto", "name": "/home/ann/bin/quelto"},
                                  {"image_addr": "0x1"}]}
    })json");
    // The params of message disappear entirely instead of being scrubbed item by item. Entries
    // lacking a part, such as the breadcrumb without a message or the image with only an address,
    // must not gain an empty one.
    const QJsonObject expected = fromJson(R"json({
        "event_id": "abc",
        "release": "0.1.0 (1)",
        "breadcrumbs": [{"message": "analysing <PATH>a.wav", "category": "analysis",
                         "data": {"ext": "wav"}},
                        {"category": "no message"}],
        "exception": [{"type": "database", "value": "cannot open <PATH>Disk/x.flac", "code": 3}],
        "message": {"formatted": "partial parse of <PATH>"},
        "extra": {"n": "<ID>"},
        "contexts": {"extra": {"stage": "tags_load"}, "os": {"name": "debian"}},
        "debug_meta": {"images": [{"code_file": "<PATH>bin/quelto", "name": "<PATH>bin/quelto"},
                                  {"image_addr": "0x1"}]}
    })json");
    // Comparing serialized text makes a failure print both documents in readable form. QJsonObject
    // keeps its keys sorted, so the key order in the literals has no influence.
    EXPECT_EQ(QJsonDocument(scrubEvent(in)).toJson().toStdString(),
              QJsonDocument(expected).toJson().toStdString());
}

TEST(ScrubEvent, AReportWithoutOptionalPartsPassesUnchanged)
{
    // Guards against scrubbing that writes back absent parts, which would add empty breadcrumbs or
    // extra keys to the result.
    const QJsonObject in = fromJson(R"json({"event_id": "abc", "level": "error"})json");
    EXPECT_EQ(scrubEvent(in), in);
}

TEST(ScrubBreadcrumb, ScrubsMessageAndData)
{
    // The bpm value is a string yet stays, since neither its key nor its text calls for removal;
    // artist goes because of its key alone.
    const QJsonObject crumb = scrubBreadcrumb(fromJson(
        R"json({"message": "~/a.wav", "level": "info", "data": {"artist": "Ann", "bpm": "128"}})json"));
    EXPECT_EQ(
        crumb,
        fromJson(R"json({"message": "<PATH>", "level": "info", "data": {"bpm": "128"}})json"));
}

}  // namespace
}  // namespace quelto::app
