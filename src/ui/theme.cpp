/*
 * Defines the built-in colour schemes as a table with one row per token and one column per scheme,
 * and makes the fonts and fixed colours of the interface. buildScheme() turns a column into a
 * Scheme in two passes, first the hex texts and then the colours derived from them. The built-in
 * schemes are built on first use and shared by reference, while makeSystemLight() and
 * makeSystemDark() build a new value from the desktop's colours. A new colour token needs an entry
 * in both kTokenFields, which equality walks, and kTokenRows, which fills it.
 */
#include "ui/theme.h"

#include <limits>

#include <QStringList>

#include "ui/ui_face.h"

namespace quelto::ui::theme {

using namespace Qt::StringLiterals;

// Makes the name text and the member pointer from one identifier, so the two cannot drift apart.
#define QUELTO_TOKEN(name) TokenField{#name, &Scheme::name}
// The count is part of the type. Too many entries do not compile, but missing ones would be filled
// with default values, so change the count along with the list.
const std::array<TokenField, 35> kTokenFields{{
    QUELTO_TOKEN(borderDefault), QUELTO_TOKEN(scoreHigh),     QUELTO_TOKEN(scoreMid),
    QUELTO_TOKEN(scoreLow),      QUELTO_TOKEN(bgCanvas),      QUELTO_TOKEN(bgSurface),
    QUELTO_TOKEN(bgSurface2),    QUELTO_TOKEN(bgElevated),    QUELTO_TOKEN(bgOverlay),
    QUELTO_TOKEN(borderStrong),  QUELTO_TOKEN(textPrimary),   QUELTO_TOKEN(textSecondary),
    QUELTO_TOKEN(textTertiary),  QUELTO_TOKEN(textOnAccent),  QUELTO_TOKEN(textOnSelect),
    QUELTO_TOKEN(accent300),     QUELTO_TOKEN(accent400),     QUELTO_TOKEN(accent),
    QUELTO_TOKEN(accent600),     QUELTO_TOKEN(accent700),     QUELTO_TOKEN(accentMuted),
    QUELTO_TOKEN(selectBg),      QUELTO_TOKEN(selectBgBlur),  QUELTO_TOKEN(rowHover),
    QUELTO_TOKEN(vizBandTop),    QUELTO_TOKEN(vizBandBottom), QUELTO_TOKEN(vizMedian),
    QUELTO_TOKEN(vizTrack),      QUELTO_TOKEN(vizGrid),       QUELTO_TOKEN(vizGridZero),
    QUELTO_TOKEN(vizAxis),       QUELTO_TOKEN(vizWaveform),   QUELTO_TOKEN(warning),
    QUELTO_TOKEN(error),         QUELTO_TOKEN(success),
}};
#undef QUELTO_TOKEN

// Colours are compared through kTokenFields, so a colour field left out of that list would not
// count towards equality.
bool Scheme::operator==(const Scheme& other) const
{
    if (id != other.id || displayName != other.displayName || colorScheme != other.colorScheme) {
        return false;
    }
    for (const TokenField& field : kTokenFields) {
        // QColor's comparison includes the colour model: the same red given as RGB and as HSV
        // counts as different.
        if (this->*field.member != other.*field.member) {
            return false;
        }
    }
    return true;
}

namespace {

int hexDigit(QChar c)
{
    // Accepts ASCII digits only and returns 0 to 15, or -1, which scanHex() takes as the end of
    // the number.
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Reads a hexadecimal number the way a text scanner does: leading white space skipped, an
// optional 0x, then digits up to the first other character. Too many digits saturate.
quint64 scanHex(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    // The prefix is skipped only when a hex digit follows it. "0x1F" reads as 31, while "0xg"
    // reads the 0, stops at the x and gives 0.
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        hexDigit(text[i + 2]) >= 0) {
        i += 2;
    }
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) {
            break;
        }
        // The limit is fifteen F digits, the largest value that can be shifted by four bits
        // without losing any. Sixteen significant digits still fit; a seventeenth saturates.
        if (value > (std::numeric_limits<quint64>::max() >> 4)) {
            value = std::numeric_limits<quint64>::max();
            continue;  // keep consuming digits; the value stays saturated
        }
        value = (value << 4) | quint64(digit);
    }
    return value;
}

QColor hex(const char* text)
{
    return colorFromHex(QString::fromLatin1(text));
}

// Where one token of one scheme takes its colour from: a "#RRGGBB" text, or one of the scheme's
// base colours (its accent, canvas or selection) at an opacity.
struct Paint {
    enum class Base { None, Accent, Canvas, Selection };
    // A cell has either this text or a `base`: each constructor sets one and leaves the other at
    // its default. The two passes of buildScheme() rely on that to fill a token once.
    const char* hexText = nullptr;
    Base base = Base::None;
    double opacity = 1.0;

    // Implicit, so that the cells of the table below read as plain texts.
    constexpr Paint(const char* text) : hexText(text) {}
    constexpr Paint(Base from, double alpha) : base(from), opacity(alpha) {}
};

constexpr Paint accentAt(double opacity) { return {Paint::Base::Accent, opacity}; }
constexpr Paint canvasAt(double opacity) { return {Paint::Base::Canvas, opacity}; }
constexpr Paint selectionAt(double opacity) { return {Paint::Base::Selection, opacity}; }

// The built-in schemes, one column each, in picker order.
enum Column { kNocturne, kPulse, kVelvet, kOpenAir, kSystemLight, kSystemDark, kColumns };

struct SchemeHead {
    const char16_t* id;
    const char16_t* displayName;
    Appearance appearance;
};
// Indexed by Column, as are the cells of each token row, so a new scheme goes in the same place in
// the enum, here and in each row.
constexpr std::array<SchemeHead, kColumns> kHeads{{
    {u"nocturne", u"Nocturne (Dark)", Appearance::Dark},
    {u"pulse", u"Pulse (Dark)", Appearance::Dark},
    {u"velvet", u"Velvet (Dark)", Appearance::Dark},
    {u"openair", u"Open Air (Light)", Appearance::Light},
    {u"system", u"System (Light)", Appearance::Light},
    {u"system-dark", u"System (Dark)", Appearance::Dark},
}};

// `member` says which Scheme field the row fills. Paint has no default constructor, so a row with
// a cell too few does not compile.
struct TokenRow {
    QColor Scheme::*member;
    std::array<Paint, kColumns> cells;
};

// Every token of every built-in scheme. The two system schemes take their accent and selection
// from the desktop, so their cells name those where the others give a text.
constexpr TokenRow kTokenRows[] = {
    {&Scheme::borderDefault, {"#2A3340", "#2C2723", "#2B2339", "#E1E7E5", "#E3E3E6", "#38383A"}},
    {&Scheme::scoreHigh, {"#4DA8FF", "#FF6B5C", "#C18CF5", "#0E9E86", "#007AFF", "#0A84FF"}},
    {&Scheme::scoreMid, {"#A6C5E8", "#FFB3A8", "#DCC2FA", "#6FCBBA", "#6FB4FF", "#64B0FF"}},
    {&Scheme::scoreLow, {"#8B95A1", "#9A938C", "#9C90A9", "#8A938F", "#8E8E93", "#8E8E93"}},
    {&Scheme::bgCanvas, {"#0B0E13", "#110F0E", "#100B16", "#F6F8F8", "#FFFFFF", "#1E1E1E"}},
    {&Scheme::bgSurface, {"#13181F", "#181614", "#181121", "#FFFFFF", "#F5F5F7", "#2A2A2C"}},
    {&Scheme::bgSurface2, {"#1A2029", "#201D1A", "#1F1829", "#EEF2F1", "#ECECEE", "#323234"}},
    {&Scheme::bgElevated, {"#161C24", "#1E1A17", "#1C1528", "#FFFFFF", "#FFFFFF", "#2A2A2C"}},
    {&Scheme::bgOverlay,
     {canvasAt(0.92), canvasAt(0.92), canvasAt(0.92), canvasAt(0.92), canvasAt(0.92),
      canvasAt(0.92)}},
    {&Scheme::borderStrong, {"#3A4555", "#3A332E", "#392F4A", "#C2CECB", "#C7C7CC", "#48484A"}},
    {&Scheme::textPrimary, {"#E8ECF0", "#EDEAE7", "#ECE6F2", "#18211F", "#1D1D1F", "#F2F2F7"}},
    {&Scheme::textSecondary, {"#8B95A1", "#9A938C", "#9C90A9", "#58635F", "#6E6E73", "#98989D"}},
    {&Scheme::textTertiary, {"#5D6571", "#6A615A", "#685D74", "#8A938F", "#8E8E93", "#636366"}},
    {&Scheme::textOnAccent, {"#0B0E13", "#110F0E", "#100B16", "#FFFFFF", "#FFFFFF", "#FFFFFF"}},
    {&Scheme::textOnSelect, {"#FFFFFF", "#FFFFFF", "#FFFFFF", "#FFFFFF", "#FFFFFF", "#FFFFFF"}},
    {&Scheme::accent300, {"#A6C5E8", "#FFB3A8", "#DCC2FA", "#6FCBBA", "#6FB4FF", "#64B0FF"}},
    {&Scheme::accent400, {"#6FB8FF", "#FF8C7E", "#CFA6F8", "#34B49F", "#3897FF", "#3897FF"}},
    {&Scheme::accent, {"#4DA8FF", "#FF6B5C", "#C18CF5", "#0E9E86", accentAt(1), accentAt(1)}},
    {&Scheme::accent600, {"#3D9BEE", "#ED5849", "#A96FE0", "#0B8773", "#0062CC", "#0070E0"}},
    {&Scheme::accent700, {"#2F7AD9", "#D94436", "#8E54CC", "#0A6F5F", "#0050A8", "#0050A8"}},
    {&Scheme::accentMuted,
     {accentAt(0.12), accentAt(0.13), accentAt(0.13), accentAt(0.12), accentAt(0.12),
      accentAt(0.18)}},
    {&Scheme::selectBg,
     {"#2F7AD9", "#D94436", "#8E54CC", "#0E9E86", selectionAt(1), selectionAt(1)}},
    {&Scheme::selectBgBlur,
     {accentAt(0.14), accentAt(0.15), accentAt(0.15), accentAt(0.16), selectionAt(0.16),
      selectionAt(0.22)}},
    {&Scheme::rowHover, {"#161C24", "#1E1A17", "#1C1528", "#EEF2F1", "#ECECEE", "#2F2F31"}},
    {&Scheme::vizBandTop,
     {accentAt(0.24), accentAt(0.24), accentAt(0.24), accentAt(0.20), accentAt(0.18),
      accentAt(0.22)}},
    {&Scheme::vizBandBottom,
     {accentAt(0.05), accentAt(0.05), accentAt(0.05), accentAt(0.04), accentAt(0.04),
      accentAt(0.05)}},
    {&Scheme::vizMedian,
     {accentAt(0.55), accentAt(0.55), accentAt(0.55), accentAt(0.55), accentAt(0.55),
      accentAt(0.60)}},
    {&Scheme::vizTrack, {"#E8ECF0", "#EDEAE7", "#ECE6F2", "#18211F", "#1D1D1F", "#F2F2F7"}},
    {&Scheme::vizGrid, {"#1F2730", "#221D1A", "#221829", "#E1E7E5", "#E3E3E6", "#303033"}},
    {&Scheme::vizGridZero, {"#2A3340", "#2C2723", "#2B2339", "#CDD6D3", "#C7C7CC", "#48484A"}},
    {&Scheme::vizAxis, {"#5D6571", "#6A615A", "#685D74", "#8A938F", "#8E8E93", "#8E8E93"}},
    {&Scheme::vizWaveform,
     {accentAt(0.50), accentAt(0.50), accentAt(0.50), accentAt(0.50), accentAt(0.50),
      accentAt(0.55)}},
    {&Scheme::warning, {"#F0B458", "#F0B458", "#F0B458", "#C8851E", "#C8851E", "#F0B458"}},
    {&Scheme::error, {"#F47376", "#F47376", "#F47376", "#D2433F", "#D70015", "#FF453A"}},
    {&Scheme::success, {"#4DA8FF", "#FF6B5C", "#C18CF5", "#0E9E86", "#007AFF", "#0A84FF"}},
};
// Compares the counts only. A token listed twice in place of another would pass here and leave the
// other one unset.
static_assert(std::size(kTokenRows) == std::tuple_size_v<decltype(kTokenFields)>);

// One column of the table. Texts are read first: a fixed scheme's accent, canvas and selection
// are among them. `accent` and `selection` are the system schemes' desktop colours.
Scheme buildScheme(Column column, const std::optional<QColor>& accent = std::nullopt,
                   const std::optional<QColor>& selection = std::nullopt)
{
    const SchemeHead& head = kHeads[column];
    Scheme s;
    s.id = QString::fromUtf16(head.id);
    s.displayName = QString::fromUtf16(head.displayName);
    s.colorScheme = head.appearance;
    // First pass: writes the hex texts and leaves derived cells alone, so the base colours below
    // can be read from the scheme itself.
    for (const TokenRow& row : kTokenRows) {
        if (const Paint& cell = row.cells[column]; cell.hexText != nullptr) {
            s.*row.member = hex(cell.hexText);
        }
    }
    // Must stand between the passes. A fixed scheme passes no accent, so the one just read from
    // its text is used; a system scheme has no accent text and needs the argument. These are
    // copies, so writing tokens below cannot shift the base, and the order of the rows does not
    // matter.
    const QColor accentBase = accent.value_or(s.accent);
    const QColor canvasBase = s.bgCanvas;
    // Only the two system columns have selection cells; the fixed schemes derive their blurred
    // selection from the accent.
    const QColor selectionBase = selection.value_or(s.selectBg);
    for (const TokenRow& row : kTokenRows) {
        const Paint& cell = row.cells[column];
        switch (cell.base) {
            // Text cells were written in the first pass.
            case Paint::Base::None:
                break;
            case Paint::Base::Accent:
                // In Nocturne, accentAt(0.12) keeps the red, green and blue of #4DA8FF and sets
                // the alpha to 0.12.
                s.*row.member = withOpacity(accentBase, cell.opacity);
                break;
            case Paint::Base::Canvas:
                s.*row.member = withOpacity(canvasBase, cell.opacity);
                break;
            case Paint::Base::Selection:
                s.*row.member = withOpacity(selectionBase, cell.opacity);
                break;
        }
    }
    return s;
}

// One value per builder type: callers pass a lambda, so each built-in scheme gets its own.
template <class Build>
const Scheme& once(Build build)
{
    // Relies on each lambda having a type of its own. Two function pointers of the same type would
    // share this static, and the second would get the first one's scheme.
    static const Scheme scheme = build();
    return scheme;
}

const QStringList& systemFamilies()
{
    // Inter as the build derives it, then Inter itself where that face is missing.
    static const QStringList families{QString::fromUtf16(kUiFaceFamily), u"Inter"_s,
                                      u"Noto Sans"_s, u"DejaVu Sans"_s, u"Liberation Sans"_s,
                                      u"sans-serif"_s};
    return families;
}

const QStringList& monospacedFamilies()
{
    // JetBrains Mono as the build derives it, then JetBrains Mono itself.
    static const QStringList families{QString::fromUtf16(kUiMonoFamily), u"JetBrains Mono"_s,
                                      u"DejaVu Sans Mono"_s, u"Liberation Mono"_s,
                                      u"monospace"_s};
    return families;
}

}  // namespace

QColor colorFromHex(QStringView text)
{
    // Strips '#' from both ends, however many there are, before the digits are read.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u'#') ++begin;
    while (end > begin && text[end - 1] == u'#') --end;
    // Uses the low 24 bits: "#4DA8FF" gives 77, 168, 255. Short forms are not expanded, so "#FFF"
    // reads as 0x000FFF and gives 0, 15, 255. A text without digits gives black, and one with more
    // than six digits keeps the last six.
    const quint64 value = scanHex(text.sliced(begin, end - begin));
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QColor withOpacity(QColor color, double opacity)
{
    // Multiplies the alpha the colour already has: half opaque at 0.12 becomes 0.06. An opacity of
    // 1 leaves the colour as it was.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

const Scheme& nocturne()
{
    return once([] { return buildScheme(kNocturne); });
}

const Scheme& pulse()
{
    return once([] { return buildScheme(kPulse); });
}

const Scheme& velvet()
{
    return once([] { return buildScheme(kVelvet); });
}

const Scheme& openAir()
{
    return once([] { return buildScheme(kOpenAir); });
}

const Scheme& systemLight()
{
    // The accent and selection here are constants, so this shared scheme does not follow the
    // desktop. makeSystemLight() does, with the colours its caller passes.
    return once([] { return makeSystemLight(hex("#007AFF"), hex("#6FB4FF")); });
}

const Scheme& systemDark()
{
    return once([] { return makeSystemDark(hex("#0A84FF"), hex("#0A84FF")); });
}

Scheme makeSystemLight(const QColor& accent, const QColor& selection)
{
    // Built anew on each call, as the desktop's colours can change. The arguments arrive as filled
    // optionals, so buildScheme() uses even an invalid QColor as given.
    return buildScheme(kSystemLight, accent, selection);
}

Scheme makeSystemDark(const QColor& accent, const QColor& selection)
{
    return buildScheme(kSystemDark, accent, selection);
}

Scheme scheme(QStringView id)
{
    // Matches the ids in kHeads exactly, including case. "nocturne" needs no branch: it is also
    // the answer for an empty or unknown id. The caller gets a copy.
    if (id == u"pulse") return pulse();
    if (id == u"velvet") return velvet();
    if (id == u"openair") return openAir();
    if (id == u"system") return systemLight();
    if (id == u"system-dark") return systemDark();
    return nocturne();
}

const QList<Scheme>& all()
{
    // Holds copies of the shared schemes in the order of Column, which is the picker's; keep the
    // two in step.
    static const QList<Scheme> schemes{nocturne(), pulse(),       velvet(),
                                       openAir(),  systemLight(), systemDark()};
    return schemes;
}

Appearance appearanceOf(const Scheme& scheme, Appearance systemAppearance)
{
    // buildScheme() always sets colorScheme, so `systemAppearance` counts only for a scheme made
    // elsewhere without one.
    return scheme.colorScheme.value_or(systemAppearance);
}

QFont systemFont(double pixelSize, QFont::Weight weight)
{
    loadUiFace();
    QFont font;
    // Qt takes the first family it finds and turns to the later ones for characters that one
    // lacks.
    font.setFamilies(systemFamilies());
    font.setStyleHint(QFont::SansSerif);
    // Pixel sizes are whole numbers in Qt; the few half sizes round up.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}

QFont monospacedFont(double pixelSize, QFont::Weight weight)
{
    loadUiFace();
    QFont font;
    font.setFamilies(monospacedFamilies());
    // The hint and the fixed pitch steer Qt to another monospaced font when none of the families
    // is installed.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // Rounds as systemFont() does: 11.5 becomes 12, and a size that rounds to 0 or below is raised
    // to 1, since Qt rejects it.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}

// Each function keeps its own font, made on the first call and not at program start, because QFont
// needs the application object. The returned reference stays valid until the program ends.
#define QUELTO_FONT_TOKEN(fn, size, weight)              \
    const QFont& fn()                                    \
    {                                                    \
        static const QFont font = systemFont(size, weight); \
        return font;                                     \
    }
// Sizes are in pixels. fontCallout and fontBody match font12 and font13 today but have their own
// entries, so each can change without the other.
QUELTO_FONT_TOKEN(font9Semibold, 9, QFont::DemiBold)
QUELTO_FONT_TOKEN(font11, 11, QFont::Normal)
QUELTO_FONT_TOKEN(font12, 12, QFont::Normal)
QUELTO_FONT_TOKEN(font13, 13, QFont::Normal)
QUELTO_FONT_TOKEN(font13Semibold, 13, QFont::DemiBold)
QUELTO_FONT_TOKEN(font14, 14, QFont::Normal)
QUELTO_FONT_TOKEN(font14Semibold, 14, QFont::DemiBold)
QUELTO_FONT_TOKEN(font20Semibold, 20, QFont::DemiBold)
QUELTO_FONT_TOKEN(font48, 48, QFont::Normal)
QUELTO_FONT_TOKEN(fontCallout, 12, QFont::Normal)
QUELTO_FONT_TOKEN(fontBody, 13, QFont::Normal)
#undef QUELTO_FONT_TOKEN

const QColor& colorGreen()
{
    // A fixed colour, the same in each scheme; for one that follows the scheme, use its tokens.
    static const QColor color = hex("#34C759");
    return color;
}

const QColor& colorOrange()
{
    static const QColor color = hex("#FF9500");
    return color;
}

const std::array<QColor, 8>& chartPalette()
{
    // Eight fixed colours, independent of the scheme. Indexing is unchecked, so a chart with more
    // series must wrap its index, for example series 8 to entry 0. The last two are given as
    // fractions: 0.8 is 204 and 0.6 is 153 out of 255.
    static const std::array<QColor, 8> palette{
        hex("#007AFF"), hex("#FF3B30"), hex("#34C759"), hex("#FF9500"),
        hex("#AF52DE"), hex("#FF2D55"), QColor::fromRgbF(0, 0.8f, 0.8f),
        QColor::fromRgbF(0.8f, 0.6f, 0)};
    return palette;
}

}  // namespace quelto::ui::theme
