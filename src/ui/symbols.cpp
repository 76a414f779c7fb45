/*
 * Turns symbol names into glyphs of an icon font and paints them as text. Lookups go through a
 * hash built once from the constant table, while table() reads the array itself. Fonts come from
 * font(), which runs the one-time search in loadFont() first, because that search may replace the
 * shared family name. draw() joins both halves: it looks up the glyph and asks for the font only
 * when there is one to paint.
 */
#include "ui/symbols.h"

#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>

#include "build_config.h"
#include "platform/logger.h"

namespace quelto::ui::symbols {

using namespace Qt::StringLiterals;

namespace {

struct Entry {
    const char* name;
    char32_t codePoint;
};

// Symbol names of the design mapped to Material Icons code points.
constexpr Entry kTable[] = {
    {"chevron.down", 0xe5cf},
    {"chevron.up", 0xe5ce},
    {"chevron.right", 0xe5cc},
    {"checkmark", 0xe5ca},
    {"checkmark.circle.fill", 0xe86c},
    {"checkmark.seal.fill", 0xef76},
    {"xmark", 0xe5cd},
    {"xmark.circle.fill", 0xe5c9},
    {"music.note", 0xe405},
    {"music.note.list", 0xe03d},
    {"music.quarternote.3", 0xe405},
    {"star", 0xe83a},
    {"star.fill", 0xe838},
    {"tag", 0xf05b},
    {"tag.fill", 0xe54e},
    {"line.3.horizontal.decrease", 0xe152},
    {"line.3.horizontal.decrease.circle", 0xe152},
    {"line.3.horizontal", 0xe5d2},
    {"folder", 0xe2c7},
    {"folder.badge.plus", 0xe2cc},
    {"arrow.clockwise", 0xe5d5},
    {"magnifyingglass", 0xe8b6},
    {"square.and.arrow.up", 0xe6b8},
    {"square.and.arrow.down", 0xf090},
    {"arrow.triangle.2.circlepath", 0xe627},
    {"arrow.2.squarepath", 0xe028},
    {"arrow.up.right.square", 0xe89e},
    {"arrow.right", 0xe5c8},
    {"arrow.down.circle.fill", 0xf181},
    {"arrow.uturn.backward", 0xe166},
    {"envelope", 0xe0e1},
    {"envelope.fill", 0xe0be},
    {"paperplane.fill", 0xe163},
    {"paperplane", 0xe163},
    {"exclamationmark.triangle", 0xf083},
    {"exclamationmark.triangle.fill", 0xe002},
    {"exclamationmark.circle.fill", 0xe000},
    {"questionmark.circle", 0xe8fd},
    {"questionmark.circle.fill", 0xe887},
    {"info.circle", 0xe88f},
    {"info.circle.fill", 0xe88e},
    {"play.fill", 0xe037},
    {"pause.fill", 0xe034},
    {"pause.circle.fill", 0xe035},
    {"forward.fill", 0xe01f},
    {"backward.fill", 0xe020},
    // The playing and the paused row of a table tell themselves apart by these two at 11 px:
    // the speaker alone, and the speaker with both of its waves (the one-wave glyph differs
    // from the bare speaker by a pixel column at that size).
    {"speaker.fill", 0xe04e},
    {"speaker.wave.2.fill", 0xe050},
    {"speaker.wave.3.fill", 0xe050},
    {"repeat", 0xe040},
    {"repeat.1", 0xe041},
    {"shuffle", 0xe043},
    {"clock", 0xe8b5},
    {"clock.fill", 0xe8b5},
    {"timer", 0xe425},
    {"metronome", 0xe01b},
    {"calendar", 0xe935},
    {"chart.bar.xaxis", 0xe26b},
    {"chart.xyaxis.line", 0xe6e1},
    {"waveform", 0xe1b8},
    {"waveform.path", 0xe1b8},
    {"slider.horizontal.3", 0xe429},
    {"square.stack", 0xe53b},
    {"opticaldisc", 0xe019},
    {"person", 0xe7ff},
    {"person.fill", 0xe7fd},
    {"person.crop.circle", 0xe853},
    {"person.text.rectangle", 0xea67},
    {"building.2", 0xea40},
    {"sparkles", 0xe65f},
    {"ear", 0xe023},
    {"bolt", 0xea0b},
    {"pianokeys", 0xe521},
    {"trash", 0xe872},
    {"gear", 0xe8b8},
    {"plus", 0xe145},
    {"plus.circle", 0xe148},
    {"externaldrive.badge.xmark", 0xe4fa},
    {"lock.shield.fill", 0xe32a},
    {"mappin.and.ellipse", 0xe55f},
    {"circle.fill", 0xe061},
    {"globe", 0xe80b},
    {"link", 0xe157},
    {"doc", 0xe873},
    {"doc.on.doc", 0xe14d},
    {"pencil", 0xe3c9},
    {"list.bullet", 0xe896},
    {"ellipsis.circle", 0xe5d3},
    {"eye", 0xe8f4},
    {"eye.slash", 0xe8f5},
    {"heart", 0xe87e},
    {"heart.fill", 0xe87d},
    {"hand.thumbsup", 0xe8dc},
    {"scope", 0xe55c},
};

const QHash<QString, QString>& glyphs()
{
    // Built on the first lookup and kept for the life of the process; C++ guards the
    // initialisation of a local static against concurrent first calls. Names may share a code
    // point, but a name listed twice would keep its last entry, as insert() replaces.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const Entry& e : kTable) {
            m.insert(QString::fromLatin1(e.name), QString::fromUcs4(&e.codePoint, 1));
        }
        return m;
    }();
    return map;
}

// Written only inside the call_once of loadFont(), with the family name the font file reports.
// Call loadFont() before reading it.
QString g_family = u"Material Icons"_s;

QStringList candidatePaths()
{
    // applicationDirPath() needs an application object. Without one the folder is empty and the
    // first candidate becomes "/../share/quelto/...", which starts at the root.
    const QString appDir =
        QCoreApplication::instance() != nullptr ? QCoreApplication::applicationDirPath() : QString();
    // Order matters, as loadFont() stops at the first file that yields a family. A program in
    // /usr/bin looks in /usr/bin/../share/quelto/fonts first, then in the source tree, then in the
    // system's fonts.
    return {
        appDir + u"/../share/quelto/fonts/MaterialIcons-Regular.ttf"_s,
        QStringLiteral(QUELTO_SOURCE_DIR) + u"/data/share/fonts/MaterialIcons-Regular.ttf"_s,
        u"/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"_s,
    };
}

}  // namespace

bool loadFont()
{
    static std::once_flag once;
    static bool loaded = false;
    // Concurrent callers wait here until the first search has ended. A failed search is not
    // repeated either; later calls return the stored result.
    std::call_once(once, [] {
        for (const QString& path : candidatePaths()) {
            if (!QFile::exists(path)) {
                continue;
            }
            const int id = QFontDatabase::addApplicationFont(path);
            // A file Qt cannot load gets the id -1, for which the family list is empty, so the
            // loop goes on to the next path.
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) {
                g_family = families.first();
                loaded = true;
                return;
            }
        }
        // No file gave a family, so g_family still has its initial name; a font installed under
        // that name will do as well.
        loaded = QFontDatabase::families().contains(g_family);
        if (!loaded) {
            Logger::app().error(u"Icon font Material Icons not found; symbols are not drawn"_s);
        }
    });
    return loaded;
}

QString glyph(QStringView name)
{
    return glyphs().value(name.toString());
}

bool isKnown(QStringView name)
{
    return glyphs().contains(name.toString());
}

QList<QPair<QString, char32_t>> table()
{
    // Read from the array, not the hash, so the result keeps the table's order and would show
    // duplicates.
    QList<QPair<QString, char32_t>> out;
    for (const Entry& e : kTable) {
        out.append({QString::fromLatin1(e.name), e.codePoint});
    }
    return out;
}

QFont font(double pixelSize)
{
    loadFont();
    QFont f(g_family);
    // Qt takes whole pixel sizes above zero: 0.4 rounds to 0 and is raised to 1.
    f.setPixelSize(std::max(1, qRound(pixelSize)));
    // Keeps Qt from taking a glyph from another font when the icon font lacks the code point.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

double pixelSizeFor(const QFont& textFont)
{
    // pixelSize() is -1 for a font set in points, which is then converted at 96 dpi: 9 pt gives 12
    // px, and the symbol 15.
    const int px = textFont.pixelSize() > 0 ? textFont.pixelSize()
                                            : qRound(textFont.pointSizeF() * 96.0 / 72.0);
    return px * 1.25;
}

void draw(QPainter& painter, const QRectF& rect, QStringView name, const QColor& color,
          double pixelSize)
{
    const QString text = glyph(name);
    if (text.isEmpty()) {
        return;
    }
    // The caller's font and pen come back with restore().
    painter.save();
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

}  // namespace quelto::ui::symbols
