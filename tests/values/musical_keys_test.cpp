/*
 * Checks how written musical keys are read in three ways: as a Camelot code, as a root note
 * spelled with sharps, and as a mode. A code needs both a root and a mode, while the root is found
 * without a mode. Tables of spellings pin the single readings, and the last two tests check that
 * the codes and the twelve roots in two modes match one to one.
 */
#include <gtest/gtest.h>

#include "values/musical_keys.h"

namespace quelto::import {
namespace {

using Text = std::optional<QString>;

// The result is present even for an empty string; the absent key is checked on its own with
// std::nullopt.
Text text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

struct KeyCase {
    const char16_t* key;
    const char* expected;  // nullptr: absent
};

TEST(MusicalKeys, CamelotCodeOfWrittenKeys)
{
    // Spellings of one pitch share a code: Ebm, E♭m and D#min are all 2A, and Cb major is B major,
    // 1B. A flat sign must be a small b: bbm is B flat minor, 3A, but BBM is B minor, 10A. Amin7
    // has its mode from "min", while Dm7 has neither a mode word nor an m at its end.
    const KeyCase cases[] = {
        {u"Am", "8A"},         {u"A minor", "8A"},   {u"Amaj", "11B"},   {u"Ebm", "2A"},
        {u"E♭m", "2A"},        {u"D#min", "2A"},     {u"Bbm", "3A"},     {u"G♭ major", "2B"},
        {u"Cb major", "1B"},   {u"E#m", "4A"},       {u"f#m", "11A"},    {u"Amin7", "8A"},
        {u"F♯ minor", "11A"},  {u"bbm", "3A"},       {u"BBM", "10A"},    {u"Cmaj", "8B"},
        {u"C#min", "12A"},     {u"Emaj", "12B"},     {u"G#min", "1A"},   {u"Bmaj", "1B"},
        // no mode word and no final m
        {u"C", nullptr},       {u"F#", nullptr},     {u"Db", nullptr},   {u"Dm7", nullptr},
        // Camelot codes pass through, upper-cased and trimmed
        {u"  8a \n", "8A"},    {u"12b", "12B"},      {u"13A", nullptr},  {u"0A", nullptr},
        {u"H", nullptr},       {u"", nullptr},       {u" \t", nullptr},  {u"Xm", nullptr},
        // an accent written as a separate combining mark makes the letter another character
        {u"E\u0301m", nullptr},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.key).toStdString());
        const Text expected = c.expected ? Text(QString::fromLatin1(c.expected)) : std::nullopt;
        EXPECT_EQ(camelotCode(text(c.key)), expected);
    }
    EXPECT_EQ(camelotCode(std::nullopt), std::nullopt);
}

TEST(MusicalKeys, ParseGivesTheRootWithSharps)
{
    // No mode is needed here, so "e" gives E. Flats are respelled, Db as C#, and Cb and Fb land on
    // the white keys B and E. A code gives the root of its key, 1A giving G#. A sign with no
    // letter before it, as in "#m", gives nothing.
    const KeyCase cases[] = {
        {u"8B", "C"},   {u"1A", "G#"},  {u"8a", "A"},   {u"e", "E"},       {u"Db", "C#"},
        {u"B#", "C"},   {u"Fb", "E"},   {u"E#", "F"},   {u"Cb", "B"},      {u"Ab", "G#"},
        {u"Gb", "F#"},  {u"Bb", "A#"},  {u"Eb", "D#"},  {u"E♭ major", "D#"},
        {u"C♯m", "C#"}, {u"BBM", "B"},  {u" F#m ", "F#"}, {u"Amin7", "A"},
        {u"Xm", nullptr}, {u"   ", nullptr}, {u"", nullptr}, {u"#m", nullptr},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.key).toStdString());
        const Text expected = c.expected ? Text(QString::fromLatin1(c.expected)) : std::nullopt;
        EXPECT_EQ(parseMusicalKey(text(c.key)), expected);
    }
    EXPECT_EQ(parseMusicalKey(std::nullopt), std::nullopt);
}

TEST(MusicalKeys, ModeTestsMinBeforeMajBeforeFinalM)
{
    struct ModeCase {
        const char16_t* key;
        MusicalKeyMode expected;
    };
    // "minor or major" holds both words and is Minor, so "min" is tested first. The final m counts
    // in either case, which makes "AM" minor, but it must be the very last character: the blank in
    // "Am " leaves the mode open.
    const ModeCase cases[] = {
        {u"Am", MusicalKeyMode::Minor},          {u"AM", MusicalKeyMode::Minor},
        {u"A minor", MusicalKeyMode::Minor},     {u"C major", MusicalKeyMode::Major},
        {u"Cmaj7", MusicalKeyMode::Major},       {u"minor or major", MusicalKeyMode::Minor},
        {u"Am ", MusicalKeyMode::Undetermined},  {u"C", MusicalKeyMode::Undetermined},
        {u"", MusicalKeyMode::Undetermined},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.key).toStdString());
        EXPECT_EQ(musicalKeyMode(QString::fromUtf16(c.key)), c.expected);
    }
}

TEST(MusicalKeys, CodesRunNumberFirstThenLetter)
{
    const QStringList& codes = camelotCodes();
    ASSERT_EQ(codes.size(), 24);
    EXPECT_EQ(codes.first(), QStringLiteral("1A"));
    EXPECT_EQ(codes.at(1), QStringLiteral("1B"));
    EXPECT_EQ(codes.last(), QStringLiteral("12B"));
    const qsizetype nineB = codes.indexOf(QStringLiteral("9B"));
    // indexOf() gives -1 for a missing code, and the next line would then look at the first code
    // instead.
    ASSERT_GE(nineB, 0);
    // The order goes by number, not by text, where 10A would stand before 1A.
    EXPECT_EQ(codes.at(nineB + 1), QStringLiteral("10A"));

    // Every code is its own key and maps back to itself, and the 24 codes are distinct.
    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(camelotCode(code), code);
        EXPECT_EQ(codes.count(code), 1);
    }
}

TEST(MusicalKeys, EveryRootHasBothModes)
{
    const char* const roots[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    QStringList seen;
    for (const char* root : roots) {
        for (const char* mode : {"min", "maj"}) {
            const QString key = QLatin1String(root) + QLatin1String(mode);
            SCOPED_TRACE(key.toStdString());
            const Text code = camelotCode(key);
            ASSERT_TRUE(code);
            // The way back from the code must give the same root: Amin becomes 8A, and 8A gives A.
            EXPECT_EQ(parseMusicalKey(*code), QLatin1String(root));
            seen << *code;
        }
    }
    seen.removeDuplicates();
    // 12 roots times 2 modes give 24 keys; with 24 distinct codes, no two keys share one.
    EXPECT_EQ(seen.size(), 24);
}

}  // namespace
}  // namespace quelto::import
