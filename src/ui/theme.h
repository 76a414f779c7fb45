#pragma once

#include <array>
#include <optional>

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringView>

// The design system's data: colour schemes of 35 named tokens, the six built-in schemes, the
// hex colour parser, and the shared font tokens, colour tokens and chart palette. Everything
// here is a value built once on first use; which scheme is in force belongs to ThemeManager.
namespace quelto::ui::theme {

enum class Appearance { Light, Dark };

// One colour scheme. Tokens are plain colours; a translucent token carries its opacity in the
// colour's alpha.
struct Scheme {
    QString id;
    QString displayName;
    std::optional<Appearance> colorScheme;  // absent: follow the system

    QColor borderDefault;
    QColor scoreHigh;
    QColor scoreMid;
    QColor scoreLow;
    QColor bgCanvas;
    QColor bgSurface;
    QColor bgSurface2;
    QColor bgElevated;
    QColor bgOverlay;
    QColor borderStrong;
    QColor textPrimary;
    QColor textSecondary;
    QColor textTertiary;
    QColor textOnAccent;
    QColor textOnSelect;
    QColor accent300;
    QColor accent400;
    QColor accent;
    QColor accent600;
    QColor accent700;
    QColor accentMuted;
    QColor selectBg;
    QColor selectBgBlur;
    QColor rowHover;
    QColor vizBandTop;
    QColor vizBandBottom;
    QColor vizMedian;
    QColor vizTrack;
    QColor vizGrid;
    QColor vizGridZero;
    QColor vizAxis;
    QColor vizWaveform;
    QColor warning;
    QColor error;
    QColor success;

    // All 38 fields, in declaration order.
    bool operator==(const Scheme& other) const;
    bool operator!=(const Scheme& other) const { return !(*this == other); }
};

// The 35 colour tokens by name, in declaration order.
struct TokenField {
    const char* name;
    QColor Scheme::*member;
};
extern const std::array<TokenField, 35> kTokenFields;

// The opaque sRGB colour of a "#RRGGBB" text. Every "#" at either end is dropped, then a
// hexadecimal number is read after optional white space and an optional "0x"; only its last
// six digits count, and a text without digits gives black. Never fails.
QColor colorFromHex(QStringView text);

// `color` with its opacity multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);

const Scheme& nocturne();
const Scheme& pulse();
const Scheme& velvet();
const Scheme& openAir();
const Scheme& systemLight();  // fixed version of "system"
const Scheme& systemDark();   // fixed version of "system-dark"

// The two system schemes built around an accent and a selection colour. The fixed versions use
// #007AFF/#6FB4FF (light) and #0A84FF/#0A84FF (dark); ThemeManager passes the platform's.
Scheme makeSystemLight(const QColor& accent, const QColor& selection);
Scheme makeSystemDark(const QColor& accent, const QColor& selection);

// The built-in scheme with this exact id; any other id, the empty one included, gives Nocturne.
Scheme scheme(QStringView id);
// The six built-in schemes in the order the scheme picker lists them.
const QList<Scheme>& all();

// The scheme's own appearance, else the given system appearance.
Appearance appearanceOf(const Scheme& scheme, Appearance systemAppearance);

// Font tokens: the system font (the UI face, Inter as the build derives it, with fallbacks) at a
// size in device-independent pixels.
const QFont& font9Semibold();
const QFont& font11();
const QFont& font12();
const QFont& font13();
const QFont& font13Semibold();
const QFont& font14();
const QFont& font14Semibold();
const QFont& font20Semibold();
const QFont& font48();
const QFont& fontCallout();
// Text styles of the platform that some controls name: body text and the monospaced font.
const QFont& fontBody();
QFont systemFont(double pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(double pixelSize, QFont::Weight weight = QFont::Normal);

const QColor& colorGreen();
const QColor& colorOrange();
// Eight series colours: blue, red, green, orange, purple, pink, cyan-ish, ochre.
const std::array<QColor, 8>& chartPalette();

}  // namespace quelto::ui::theme
