#include "ui/theme.h"

#include <limits>

#include <QStringList>

namespace quelto::ui::theme {

using namespace Qt::StringLiterals;

#define QUELTO_TOKEN(name) TokenField{#name, &Scheme::name}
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

bool Scheme::operator==(const Scheme& other) const
{
    if (id != other.id || displayName != other.displayName || colorScheme != other.colorScheme) {
        return false;
    }
    for (const TokenField& field : kTokenFields) {
        if (this->*field.member != other.*field.member) {
            return false;
        }
    }
    return true;
}

namespace {

int hexDigit(QChar c)
{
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

// The fifteen colour texts that tell the two dark accent schemes apart.
struct DarkSchemeColors {
    const char* borderDefault;  // also vizGridZero
    const char* accent;         // also scoreHigh and success
    const char* accent300;      // also scoreMid
    const char* textSecondary;  // also scoreLow
    const char* bgCanvas;       // also textOnAccent
    const char* bgSurface;
    const char* bgSurface2;
    const char* bgElevated;  // also rowHover
    const char* borderStrong;
    const char* textPrimary;   // also vizTrack
    const char* textTertiary;  // also vizAxis
    const char* accent400;
    const char* accent600;
    const char* accent700;  // also selectBg
    const char* vizGrid;
};

struct Rgb {
    double r, g, b;
};

QColor rgbAt(Rgb c, double opacity)
{
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(opacity));
}

Scheme makeDarkScheme(const QString& id, const QString& displayName, const DarkSchemeColors& c,
                      Rgb canvas, Rgb accent)
{
    Scheme s;
    s.id = id;
    s.displayName = displayName;
    s.colorScheme = Appearance::Dark;
    s.borderDefault = hex(c.borderDefault);
    s.scoreHigh = hex(c.accent);
    s.scoreMid = hex(c.accent300);
    s.scoreLow = hex(c.textSecondary);
    s.bgCanvas = hex(c.bgCanvas);
    s.bgSurface = hex(c.bgSurface);
    s.bgSurface2 = hex(c.bgSurface2);
    s.bgElevated = hex(c.bgElevated);
    s.bgOverlay = rgbAt(canvas, 0.92);
    s.borderStrong = hex(c.borderStrong);
    s.textPrimary = hex(c.textPrimary);
    s.textSecondary = hex(c.textSecondary);
    s.textTertiary = hex(c.textTertiary);
    s.textOnAccent = hex(c.bgCanvas);
    s.textOnSelect = hex("#FFFFFF");
    s.accent300 = hex(c.accent300);
    s.accent400 = hex(c.accent400);
    s.accent = hex(c.accent);
    s.accent600 = hex(c.accent600);
    s.accent700 = hex(c.accent700);
    s.accentMuted = rgbAt(accent, 0.13);
    s.selectBg = hex(c.accent700);
    s.selectBgBlur = rgbAt(accent, 0.15);
    s.rowHover = hex(c.bgElevated);
    s.vizBandTop = rgbAt(accent, 0.24);
    s.vizBandBottom = rgbAt(accent, 0.05);
    s.vizMedian = rgbAt(accent, 0.55);
    s.vizTrack = hex(c.textPrimary);
    s.vizGrid = hex(c.vizGrid);
    s.vizGridZero = hex(c.borderDefault);
    s.vizAxis = hex(c.textTertiary);
    s.vizWaveform = rgbAt(accent, 0.50);
    s.warning = hex("#F0B458");
    s.error = hex("#F47376");
    s.success = hex(c.accent);
    return s;
}

constexpr Rgb rgb255(int r, int g, int b)
{
    return Rgb{r / 255.0, g / 255.0, b / 255.0};
}

Scheme makeNocturne()
{
    const Rgb canvas = rgb255(0x0B, 0x0E, 0x13);
    const Rgb accent = rgb255(0x4D, 0xA8, 0xFF);
    Scheme s;
    s.id = u"nocturne"_s;
    s.displayName = u"Nocturne (Dark)"_s;
    s.colorScheme = Appearance::Dark;
    s.borderDefault = hex("#2A3340");
    s.scoreHigh = hex("#4DA8FF");
    s.scoreMid = hex("#A6C5E8");
    s.scoreLow = hex("#8B95A1");
    s.bgCanvas = hex("#0B0E13");
    s.bgSurface = hex("#13181F");
    s.bgSurface2 = hex("#1A2029");
    s.bgElevated = hex("#161C24");
    s.bgOverlay = rgbAt(canvas, 0.92);
    s.borderStrong = hex("#3A4555");
    s.textPrimary = hex("#E8ECF0");
    s.textSecondary = hex("#8B95A1");
    s.textTertiary = hex("#5D6571");
    s.textOnAccent = hex("#0B0E13");
    s.textOnSelect = hex("#FFFFFF");
    s.accent300 = hex("#A6C5E8");
    s.accent400 = hex("#6FB8FF");
    s.accent = hex("#4DA8FF");
    s.accent600 = hex("#3D9BEE");
    s.accent700 = hex("#2F7AD9");
    s.accentMuted = rgbAt(accent, 0.12);
    s.selectBg = hex("#2F7AD9");
    s.selectBgBlur = rgbAt(accent, 0.14);
    s.rowHover = hex("#161C24");
    s.vizBandTop = rgbAt(accent, 0.24);
    s.vizBandBottom = rgbAt(accent, 0.05);
    s.vizMedian = rgbAt(accent, 0.55);
    s.vizTrack = hex("#E8ECF0");
    s.vizGrid = hex("#1F2730");
    s.vizGridZero = hex("#2A3340");
    s.vizAxis = hex("#5D6571");
    s.vizWaveform = rgbAt(accent, 0.50);
    s.warning = hex("#F0B458");
    s.error = hex("#F47376");
    s.success = hex("#4DA8FF");
    return s;
}

Scheme makeOpenAir()
{
    const Rgb canvas = rgb255(0xF6, 0xF8, 0xF8);
    const Rgb accent = rgb255(0x0E, 0x9E, 0x86);
    Scheme s;
    s.id = u"openair"_s;
    s.displayName = u"Open Air (Light)"_s;
    s.colorScheme = Appearance::Light;
    s.borderDefault = hex("#E1E7E5");
    s.scoreHigh = hex("#0E9E86");
    s.scoreMid = hex("#6FCBBA");
    s.scoreLow = hex("#8A938F");
    s.bgCanvas = hex("#F6F8F8");
    s.bgSurface = hex("#FFFFFF");
    s.bgSurface2 = hex("#EEF2F1");
    s.bgElevated = hex("#FFFFFF");
    s.bgOverlay = rgbAt(canvas, 0.92);
    s.borderStrong = hex("#C2CECB");
    s.textPrimary = hex("#18211F");
    s.textSecondary = hex("#58635F");
    s.textTertiary = hex("#8A938F");
    s.textOnAccent = hex("#FFFFFF");
    s.textOnSelect = hex("#FFFFFF");
    s.accent300 = hex("#6FCBBA");
    s.accent400 = hex("#34B49F");
    s.accent = hex("#0E9E86");
    s.accent600 = hex("#0B8773");
    s.accent700 = hex("#0A6F5F");
    s.accentMuted = rgbAt(accent, 0.12);
    s.selectBg = hex("#0E9E86");
    s.selectBgBlur = rgbAt(accent, 0.16);
    s.rowHover = hex("#EEF2F1");
    s.vizBandTop = rgbAt(accent, 0.20);
    s.vizBandBottom = rgbAt(accent, 0.04);
    s.vizMedian = rgbAt(accent, 0.55);
    s.vizTrack = hex("#18211F");
    s.vizGrid = hex("#E1E7E5");
    s.vizGridZero = hex("#CDD6D3");
    s.vizAxis = hex("#8A938F");
    s.vizWaveform = rgbAt(accent, 0.50);
    s.warning = hex("#C8851E");
    s.error = hex("#D2433F");
    s.success = hex("#0E9E86");
    return s;
}

// One value per builder type: callers pass a lambda, so each built-in scheme gets its own.
template <class Build>
const Scheme& once(Build build)
{
    static const Scheme scheme = build();
    return scheme;
}

const QStringList& systemFamilies()
{
    static const QStringList families{u"Inter"_s, u"Noto Sans"_s, u"DejaVu Sans"_s,
                                      u"Liberation Sans"_s, u"sans-serif"_s};
    return families;
}

const QStringList& monospacedFamilies()
{
    static const QStringList families{u"JetBrains Mono"_s, u"DejaVu Sans Mono"_s,
                                      u"Liberation Mono"_s, u"monospace"_s};
    return families;
}

}  // namespace

QColor colorFromHex(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u'#') ++begin;
    while (end > begin && text[end - 1] == u'#') --end;
    const quint64 value = scanHex(text.sliced(begin, end - begin));
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

const Scheme& nocturne()
{
    return once([] { return makeNocturne(); });
}

const Scheme& pulse()
{
    return once([] {
        return makeDarkScheme(u"pulse"_s, u"Pulse (Dark)"_s,
                              {"#2C2723", "#FF6B5C", "#FFB3A8", "#9A938C", "#110F0E", "#181614",
                               "#201D1A", "#1E1A17", "#3A332E", "#EDEAE7", "#6A615A", "#FF8C7E",
                               "#ED5849", "#D94436", "#221D1A"},
                              rgb255(0x11, 0x0F, 0x0E), rgb255(0xFF, 0x6B, 0x5C));
    });
}

const Scheme& velvet()
{
    return once([] {
        return makeDarkScheme(u"velvet"_s, u"Velvet (Dark)"_s,
                              {"#2B2339", "#C18CF5", "#DCC2FA", "#9C90A9", "#100B16", "#181121",
                               "#1F1829", "#1C1528", "#392F4A", "#ECE6F2", "#685D74", "#CFA6F8",
                               "#A96FE0", "#8E54CC", "#221829"},
                              rgb255(0x10, 0x0B, 0x16), rgb255(0xC1, 0x8C, 0xF5));
    });
}

const Scheme& openAir()
{
    return once([] { return makeOpenAir(); });
}

const Scheme& systemLight()
{
    return once([] { return makeSystemLight(hex("#007AFF"), hex("#6FB4FF")); });
}

const Scheme& systemDark()
{
    return once([] { return makeSystemDark(hex("#0A84FF"), hex("#0A84FF")); });
}

Scheme makeSystemLight(const QColor& accent, const QColor& selection)
{
    Scheme s;
    s.id = u"system"_s;
    s.displayName = u"System (Light)"_s;
    s.colorScheme = Appearance::Light;
    s.borderDefault = hex("#E3E3E6");
    s.scoreHigh = hex("#007AFF");
    s.scoreMid = hex("#6FB4FF");
    s.scoreLow = hex("#8E8E93");
    s.bgCanvas = hex("#FFFFFF");
    s.bgSurface = hex("#F5F5F7");
    s.bgSurface2 = hex("#ECECEE");
    s.bgElevated = hex("#FFFFFF");
    s.bgOverlay = QColor::fromRgbF(1, 1, 1, 0.92f);
    s.borderStrong = hex("#C7C7CC");
    s.textPrimary = hex("#1D1D1F");
    s.textSecondary = hex("#6E6E73");
    s.textTertiary = hex("#8E8E93");
    s.textOnAccent = hex("#FFFFFF");
    s.textOnSelect = hex("#FFFFFF");
    s.accent300 = hex("#6FB4FF");
    s.accent400 = hex("#3897FF");
    s.accent = accent;
    s.accent600 = hex("#0062CC");
    s.accent700 = hex("#0050A8");
    s.accentMuted = withOpacity(accent, 0.12);
    s.selectBg = selection;
    s.selectBgBlur = withOpacity(selection, 0.16);
    s.rowHover = hex("#ECECEE");
    s.vizBandTop = withOpacity(accent, 0.18);
    s.vizBandBottom = withOpacity(accent, 0.04);
    s.vizMedian = withOpacity(accent, 0.55);
    s.vizTrack = hex("#1D1D1F");
    s.vizGrid = hex("#E3E3E6");
    s.vizGridZero = hex("#C7C7CC");
    s.vizAxis = hex("#8E8E93");
    s.vizWaveform = withOpacity(accent, 0.50);
    s.warning = hex("#C8851E");
    s.error = hex("#D70015");
    s.success = hex("#007AFF");
    return s;
}

Scheme makeSystemDark(const QColor& accent, const QColor& selection)
{
    Scheme s;
    s.id = u"system-dark"_s;
    s.displayName = u"System (Dark)"_s;
    s.colorScheme = Appearance::Dark;
    s.borderDefault = hex("#38383A");
    s.scoreHigh = hex("#0A84FF");
    s.scoreMid = hex("#64B0FF");
    s.scoreLow = hex("#8E8E93");
    s.bgCanvas = hex("#1E1E1E");
    s.bgSurface = hex("#2A2A2C");
    s.bgSurface2 = hex("#323234");
    s.bgElevated = hex("#2A2A2C");
    s.bgOverlay = QColor::fromRgbF(30 / 255.0f, 30 / 255.0f, 30 / 255.0f, 0.92f);
    s.borderStrong = hex("#48484A");
    s.textPrimary = hex("#F2F2F7");
    s.textSecondary = hex("#98989D");
    s.textTertiary = hex("#636366");
    s.textOnAccent = hex("#FFFFFF");
    s.textOnSelect = hex("#FFFFFF");
    s.accent300 = hex("#64B0FF");
    s.accent400 = hex("#3897FF");
    s.accent = accent;
    s.accent600 = hex("#0070E0");
    s.accent700 = hex("#0050A8");
    s.accentMuted = withOpacity(accent, 0.18);
    s.selectBg = selection;
    s.selectBgBlur = withOpacity(selection, 0.22);
    s.rowHover = hex("#2F2F31");
    s.vizBandTop = withOpacity(accent, 0.22);
    s.vizBandBottom = withOpacity(accent, 0.05);
    s.vizMedian = withOpacity(accent, 0.60);
    s.vizTrack = hex("#F2F2F7");
    s.vizGrid = hex("#303033");
    s.vizGridZero = hex("#48484A");
    s.vizAxis = hex("#8E8E93");
    s.vizWaveform = withOpacity(accent, 0.55);
    s.warning = hex("#F0B458");
    s.error = hex("#FF453A");
    s.success = hex("#0A84FF");
    return s;
}

Scheme scheme(QStringView id)
{
    if (id == u"pulse") return pulse();
    if (id == u"velvet") return velvet();
    if (id == u"openair") return openAir();
    if (id == u"system") return systemLight();
    if (id == u"system-dark") return systemDark();
    return nocturne();
}

const QList<Scheme>& all()
{
    static const QList<Scheme> schemes{nocturne(), pulse(),       velvet(),
                                       openAir(),  systemLight(), systemDark()};
    return schemes;
}

Appearance appearanceOf(const Scheme& scheme, Appearance systemAppearance)
{
    return scheme.colorScheme.value_or(systemAppearance);
}

QFont systemFont(double pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies(systemFamilies());
    font.setStyleHint(QFont::SansSerif);
    // Pixel sizes are whole numbers in Qt; the few half sizes round up.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}

QFont monospacedFont(double pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies(monospacedFamilies());
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}

#define QUELTO_FONT_TOKEN(fn, size, weight)              \
    const QFont& fn()                                    \
    {                                                    \
        static const QFont font = systemFont(size, weight); \
        return font;                                     \
    }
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
    static const std::array<QColor, 8> palette{
        hex("#007AFF"), hex("#FF3B30"), hex("#34C759"), hex("#FF9500"),
        hex("#AF52DE"), hex("#FF2D55"), QColor::fromRgbF(0, 0.8f, 0.8f),
        QColor::fromRgbF(0.8f, 0.6f, 0)};
    return palette;
}

}  // namespace quelto::ui::theme
