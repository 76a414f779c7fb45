/*
 * Compares the built-in schemes with a table of colours written out as text, so a value changed on
 * one side alone fails. The table has a small parser of its own, apart from the colorFromHex()
 * tested further down, and a token is found by its name through kTokenFields. The other tests fix
 * the picker order, the lookup by id, equality, the schemes built from given colours, the hex
 * parser, fonts and chart colours, and first use from several threads. A new token needs a row
 * here, and a new scheme a column.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <QThread>

#include "ui/theme.h"
#include "ui/ui_face.h"

namespace quelto::ui::theme {
namespace {

using namespace Qt::StringLiterals;

// Token values of the six built-in schemes, written out from the design table: one row per
// token, one column per scheme in picker order. "#RRGGBB@x" is that colour at opacity x.
struct GoldenRow {
    const char* token;
    // The column number is also the index into all(), so schemes in another order show up as wrong
    // colours.
    std::array<const char*, 6> values;
};
// The rows stand in the order of kTokenFields, which a test below checks name by name. A value
// without "@" means fully opaque, not that the opacity is left open.
constexpr GoldenRow kGolden[] = {
    {"borderDefault", {"#2A3340", "#2C2723", "#2B2339", "#E1E7E5", "#E3E3E6", "#38383A"}},
    {"scoreHigh", {"#4DA8FF", "#FF6B5C", "#C18CF5", "#0E9E86", "#007AFF", "#0A84FF"}},
    {"scoreMid", {"#A6C5E8", "#FFB3A8", "#DCC2FA", "#6FCBBA", "#6FB4FF", "#64B0FF"}},
    {"scoreLow", {"#8B95A1", "#9A938C", "#9C90A9", "#8A938F", "#8E8E93", "#8E8E93"}},
    {"bgCanvas", {"#0B0E13", "#110F0E", "#100B16", "#F6F8F8", "#FFFFFF", "#1E1E1E"}},
    {"bgSurface", {"#13181F", "#181614", "#181121", "#FFFFFF", "#F5F5F7", "#2A2A2C"}},
    {"bgSurface2", {"#1A2029", "#201D1A", "#1F1829", "#EEF2F1", "#ECECEE", "#323234"}},
    {"bgElevated", {"#161C24", "#1E1A17", "#1C1528", "#FFFFFF", "#FFFFFF", "#2A2A2C"}},
    {"bgOverlay",
     {"#0B0E13@0.92", "#110F0E@0.92", "#100B16@0.92", "#F6F8F8@0.92", "#FFFFFF@0.92",
      "#1E1E1E@0.92"}},
    {"borderStrong", {"#3A4555", "#3A332E", "#392F4A", "#C2CECB", "#C7C7CC", "#48484A"}},
    {"textPrimary", {"#E8ECF0", "#EDEAE7", "#ECE6F2", "#18211F", "#1D1D1F", "#F2F2F7"}},
    {"textSecondary", {"#8B95A1", "#9A938C", "#9C90A9", "#58635F", "#6E6E73", "#98989D"}},
    {"textTertiary", {"#5D6571", "#6A615A", "#685D74", "#8A938F", "#8E8E93", "#636366"}},
    {"textOnAccent", {"#0B0E13", "#110F0E", "#100B16", "#FFFFFF", "#FFFFFF", "#FFFFFF"}},
    {"textOnSelect", {"#FFFFFF", "#FFFFFF", "#FFFFFF", "#FFFFFF", "#FFFFFF", "#FFFFFF"}},
    {"accent300", {"#A6C5E8", "#FFB3A8", "#DCC2FA", "#6FCBBA", "#6FB4FF", "#64B0FF"}},
    {"accent400", {"#6FB8FF", "#FF8C7E", "#CFA6F8", "#34B49F", "#3897FF", "#3897FF"}},
    {"accent", {"#4DA8FF", "#FF6B5C", "#C18CF5", "#0E9E86", "#007AFF", "#0A84FF"}},
    {"accent600", {"#3D9BEE", "#ED5849", "#A96FE0", "#0B8773", "#0062CC", "#0070E0"}},
    {"accent700", {"#2F7AD9", "#D94436", "#8E54CC", "#0A6F5F", "#0050A8", "#0050A8"}},
    {"accentMuted",
     {"#4DA8FF@0.12", "#FF6B5C@0.13", "#C18CF5@0.13", "#0E9E86@0.12", "#007AFF@0.12",
      "#0A84FF@0.18"}},
    {"selectBg", {"#2F7AD9", "#D94436", "#8E54CC", "#0E9E86", "#6FB4FF", "#0A84FF"}},
    {"selectBgBlur",
     {"#4DA8FF@0.14", "#FF6B5C@0.15", "#C18CF5@0.15", "#0E9E86@0.16", "#6FB4FF@0.16",
      "#0A84FF@0.22"}},
    {"rowHover", {"#161C24", "#1E1A17", "#1C1528", "#EEF2F1", "#ECECEE", "#2F2F31"}},
    {"vizBandTop",
     {"#4DA8FF@0.24", "#FF6B5C@0.24", "#C18CF5@0.24", "#0E9E86@0.20", "#007AFF@0.18",
      "#0A84FF@0.22"}},
    {"vizBandBottom",
     {"#4DA8FF@0.05", "#FF6B5C@0.05", "#C18CF5@0.05", "#0E9E86@0.04", "#007AFF@0.04",
      "#0A84FF@0.05"}},
    {"vizMedian",
     {"#4DA8FF@0.55", "#FF6B5C@0.55", "#C18CF5@0.55", "#0E9E86@0.55", "#007AFF@0.55",
      "#0A84FF@0.60"}},
    {"vizTrack", {"#E8ECF0", "#EDEAE7", "#ECE6F2", "#18211F", "#1D1D1F", "#F2F2F7"}},
    {"vizGrid", {"#1F2730", "#221D1A", "#221829", "#E1E7E5", "#E3E3E6", "#303033"}},
    {"vizGridZero", {"#2A3340", "#2C2723", "#2B2339", "#CDD6D3", "#C7C7CC", "#48484A"}},
    {"vizAxis", {"#5D6571", "#6A615A", "#685D74", "#8A938F", "#8E8E93", "#8E8E93"}},
    {"vizWaveform",
     {"#4DA8FF@0.50", "#FF6B5C@0.50", "#C18CF5@0.50", "#0E9E86@0.50", "#007AFF@0.50",
      "#0A84FF@0.55"}},
    {"warning", {"#F0B458", "#F0B458", "#F0B458", "#C8851E", "#C8851E", "#F0B458"}},
    {"error", {"#F47376", "#F47376", "#F47376", "#D2433F", "#D70015", "#FF453A"}},
    {"success", {"#4DA8FF", "#FF6B5C", "#C18CF5", "#0E9E86", "#007AFF", "#0A84FF"}},
};

// Channels run from 0 to 255 and alpha from 0 to 1, as QColor's red() and alphaF() return them.
struct Expected {
    int r, g, b;
    double alpha;
};

Expected parseGolden(const char* text)
{
    const QString s = QString::fromLatin1(text);
    const QStringList parts = s.split(u'@');
    const uint rgb = parts[0].mid(1).toUInt(nullptr, 16);
    return {int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF),
            parts.size() > 1 ? parts[1].toDouble() : 1.0};
}

// Goes through kTokenFields by name and reads the colour through the member pointer. The result
// refers into the scheme passed in, so it must not be used after that scheme is gone.
const QColor& tokenOf(const Scheme& s, const char* name)
{
    for (const TokenField& f : kTokenFields) {
        if (qstrcmp(f.name, name) == 0) return s.*f.member;
    }
    ADD_FAILURE() << "no token " << name;
    // ADD_FAILURE() records the failure but does not leave the function, so something must still
    // be returned. It is static because a reference to a plain local would dangle.
    static const QColor none;
    return none;
}

TEST(ThemeSchemes, EveryTokenOfEverySchemeMatchesTheDesignTable)
{
    // This has to stop the test on a mismatch: the loop below uses one row number for both tables
    // and would read past the end of a shorter kGolden.
    ASSERT_EQ(std::size(kGolden), kTokenFields.size());
    for (size_t row = 0; row < kTokenFields.size(); ++row) {
        EXPECT_STREQ(kTokenFields[row].name, kGolden[row].token) << "token order";
    }
    const QList<Scheme>& schemes = all();
    ASSERT_EQ(schemes.size(), 6);
    for (int column = 0; column < 6; ++column) {
        for (const GoldenRow& row : kGolden) {
            SCOPED_TRACE(schemes[column].id.toStdString() + "." + row.token);
            const Expected want = parseGolden(row.values[size_t(column)]);
            const QColor got = tokenOf(schemes[column], row.token);
            EXPECT_EQ(got.red(), want.r);
            EXPECT_EQ(got.green(), want.g);
            EXPECT_EQ(got.blue(), want.b);
            // QColor keeps alpha in 16 bits, so a value comes back off by less than 0.00001. The
            // tolerance allows for that but not for rounding to 8 bits, where 0.12 would become
            // 31/255, about 0.1216.
            EXPECT_NEAR(got.alphaF(), want.alpha, 1e-4);
        }
    }
}

TEST(ThemeSchemes, IdsNamesAndAppearancesInPickerOrder)
{
    const QList<Scheme>& schemes = all();
    // The three lists below run in parallel: entry i of each describes scheme i of all().
    const QStringList ids{u"nocturne"_s, u"pulse"_s,  u"velvet"_s,
                          u"openair"_s,  u"system"_s, u"system-dark"_s};
    const QStringList names{u"Nocturne (Dark)"_s,  u"Pulse (Dark)"_s,   u"Velvet (Dark)"_s,
                            u"Open Air (Light)"_s, u"System (Light)"_s, u"System (Dark)"_s};
    const Appearance looks[] = {Appearance::Dark,  Appearance::Dark,  Appearance::Dark,
                                Appearance::Light, Appearance::Light, Appearance::Dark};
    ASSERT_EQ(schemes.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(schemes[i].id, ids[i]);
        EXPECT_EQ(schemes[i].displayName, names[i]);
        // The appearance is optional, so its presence is asserted before the next line
        // dereferences it.
        ASSERT_TRUE(schemes[i].colorScheme.has_value());
        EXPECT_EQ(*schemes[i].colorScheme, looks[i]);
        // The second argument is the opposite of the expected appearance, so the result can be
        // right only if the scheme's own setting wins over it.
        EXPECT_EQ(appearanceOf(schemes[i], looks[i] == Appearance::Dark ? Appearance::Light
                                                                       : Appearance::Dark),
                  looks[i])
            << "a built-in scheme forces its appearance";
    }
}

TEST(ThemeSchemes, LookupIsExactAndFallsBackToNocturne)
{
    EXPECT_EQ(scheme(u"pulse").id, u"pulse"_s);
    // Ids are matched with their case, so "Pulse" is as unknown as any other wrong id and gives
    // nocturne, not pulse.
    EXPECT_EQ(scheme(u"Pulse"), nocturne());
    EXPECT_EQ(scheme(u"PULSE"), nocturne());
    EXPECT_EQ(scheme(u""), nocturne());
    EXPECT_EQ(scheme(u"system"), systemLight());
    // The lookup returns the scheme with its built-in accent, #007AFF, and not one taken from the
    // desktop.
    EXPECT_EQ(scheme(u"system").accent, QColor(0x00, 0x7A, 0xFF));
    EXPECT_EQ(scheme(u"system-dark"), systemDark());
    EXPECT_EQ(scheme(u"velvet"), velvet());
    EXPECT_EQ(scheme(u"openair"), openAir());
}

// Each changed scheme starts as an equal of the first and differs in one field: a colour, the
// optional appearance or the display name. The inequality can then come from that field alone.
TEST(ThemeSchemes, EqualityTakesEveryField)
{
    const Scheme a = scheme(u"openair");
    Scheme b = scheme(u"openair");
    EXPECT_EQ(a, b);
    b.success = QColor(1, 2, 3);
    EXPECT_NE(a, b);
    Scheme c = a;
    c.colorScheme.reset();
    EXPECT_NE(a, c);
    Scheme d = a;
    d.displayName = u"Open Air"_s;
    EXPECT_NE(a, d);
    EXPECT_NE(nocturne(), pulse());
}

// Neither colour occurs in the design table, so a derived token shows which of the two it came
// from, and a fixed one shows that it ignored both. The opacities belong to the scheme: the
// blurred selection is at 0.22 in the dark one and 0.16 in the light one.
TEST(ThemeSchemes, SystemSchemesFollowTheirAccentAndSelection)
{
    const QColor accent(0x11, 0x22, 0x33);
    const QColor selection(0x44, 0x55, 0x66);
    const Scheme dark = makeSystemDark(accent, selection);
    EXPECT_EQ(dark.accent, accent);
    EXPECT_EQ(dark.selectBg, selection);
    EXPECT_EQ(dark.accentMuted, withOpacity(accent, 0.18));
    EXPECT_EQ(dark.selectBgBlur, withOpacity(selection, 0.22));
    EXPECT_EQ(dark.vizMedian, withOpacity(accent, 0.60));
    EXPECT_EQ(dark.scoreHigh, QColor(0x0A, 0x84, 0xFF)) << "fixed tokens stay fixed";
    EXPECT_EQ(dark.success, QColor(0x0A, 0x84, 0xFF));
    const Scheme light = makeSystemLight(accent, selection);
    EXPECT_EQ(light.vizBandBottom, withOpacity(accent, 0.04));
    EXPECT_EQ(light.selectBgBlur, withOpacity(selection, 0.16));
    // The darker shade is not computed from the accent passed in; it keeps its value from the
    // table.
    EXPECT_EQ(light.accent600, QColor(0x00, 0x62, 0xCC));
}

struct HexCase {
    const char* text;
    int r, g, b;
};
// The digits are read as one number, so "#ABC" is 0x000ABC, giving 0, 10 and 188, and not a short
// form of "#AABBCC". Of a longer number the low 24 bits count: "#11223344" loses its 11. Reading
// ends at the first character that is no hex digit, so "#12G456" is 0x12. A "#" is skipped at the
// very start but not after a blank, which is why " #FFFFFF" is black.
constexpr HexCase kHexCases[] = {
    {"#4DA8FF", 0x4D, 0xA8, 0xFF},  {"4DA8FF", 0x4D, 0xA8, 0xFF},
    {"##4DA8FF#", 0x4D, 0xA8, 0xFF}, {"", 0, 0, 0},
    {"#", 0, 0, 0},                 {"zz", 0, 0, 0},
    {" #FFFFFF", 0, 0, 0},          {"#ABC", 0, 0x0A, 0xBC},
    {"#11223344", 0x22, 0x33, 0x44}, {"  0x12ab34", 0x12, 0xAB, 0x34},
    {"#12G456", 0, 0, 0x12},        {"\t#1", 0, 0, 0},
    {"FFFFFFFFFFFFFFFFFF", 0xFF, 0xFF, 0xFF},
};

TEST(ThemeHex, ParsesLikeAScanner)
{
    for (const HexCase& c : kHexCases) {
        SCOPED_TRACE(c.text);
        const QColor color = colorFromHex(QString::fromLatin1(c.text));
        EXPECT_EQ(color, QColor(c.r, c.g, c.b));
        // The alpha is full in each case: eight digits do not set an opacity, and text with
        // nothing to read gives opaque black.
        EXPECT_EQ(color.alpha(), 255);
    }
}

TEST(ThemeTokens, FontsAndPalette)
{
    EXPECT_EQ(font12().pixelSize(), 12);
    EXPECT_EQ(font9Semibold().pixelSize(), 9);
    EXPECT_EQ(font9Semibold().weight(), QFont::DemiBold);
    EXPECT_EQ(font13Semibold().weight(), QFont::DemiBold);
    EXPECT_EQ(font48().pixelSize(), 48);
    EXPECT_EQ(font12().families().value(0), QString::fromUtf16(kUiFaceFamily));
    EXPECT_EQ(font12().families().value(1), u"Inter"_s) << "where the derived face is missing";
    // This compares addresses, so two equal fonts in separate objects would not pass.
    EXPECT_EQ(&font12(), &font12()) << "built once";
    const auto& palette = chartPalette();
    EXPECT_EQ(palette[6], QColor::fromRgbF(0, 0.8f, 0.8f));
    EXPECT_EQ(palette[7], QColor::fromRgbF(0.8f, 0.6f, 0));
    for (const QColor& c : palette) EXPECT_EQ(c.alpha(), 255);
}

// The schemes are compared by address, because a second build would have equal values and go
// unnoticed otherwise.
TEST(ThemeTokens, FirstUseFromSeveralThreadsBuildsOneValue)
{
    std::array<const Scheme*, 4> seen{};
    std::vector<std::unique_ptr<QThread>> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        // Each thread writes only its own slot, so no lock is needed. The index is captured by
        // value, since the loop moves on while the thread runs.
        threads.emplace_back(QThread::create([&seen, i] { seen[i] = &velvet(); }));
        threads.back()->start();
    }
    // A QThread must have finished before it is destroyed, and waiting also guarantees that the
    // slots are written before they are read below.
    for (auto& t : threads) t->wait();
    for (const Scheme* s : seen) EXPECT_EQ(s, &velvet());
}

}  // namespace
}  // namespace quelto::ui::theme
