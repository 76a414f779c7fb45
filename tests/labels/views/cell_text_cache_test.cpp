#include "labels/views/cell_text_cache.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <string>

namespace quelto::labels {
namespace {

constexpr QSize kCanvas(260, 60);
const QRect kCell(8, 6, 200, 44);

QImage paint(const std::function<void(QPainter&)>& draw)
{
    QImage image(kCanvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    draw(painter);
    painter.end();
    return image;
}

int differingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) ++count;
        }
    }
    return count;
}

bool hasInk(const QImage& image) { return differingPixels(image, paint([](QPainter&) {})) > 0; }

// A named family: the default font is the application's, which another test of the same
// process may have made Inter, whose line spacing fits a line less in the cell.
QFont testFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

// A wrapped cell a fraction of a pixel narrower than its text's one line (the text's width
// rounded down, as a whole-pixel measure gives it) wraps the text onto a second line, whole,
// as its line count says; it does not cut it short with an ellipsis. Two faces, a table of
// names: some of them are that much wider than their whole pixels.
TEST(CellTextCacheTest, ATextAFractionWiderThanItsCellWrapsWhole)
{
    QFont bold(QStringLiteral("DejaVu Sans"));
    bold.setPixelSize(13);
    bold.setWeight(QFont::DemiBold);
    const QString names[] = {
        QStringLiteral("Wasteland Audio"),  QStringLiteral("Nachtb\u00fcro Records"),
        QStringLiteral("\u0391\u039b\u03a6\u0391 \u039f\u0394\u039f\u03a3"),
        QStringLiteral("Afterlife Recordings"), QStringLiteral("Innervisions Berlin"),
        QStringLiteral("Ostgut Ton Records"),   QStringLiteral("Stra\u00dfe der Nacht"),
        QStringLiteral("Ninja Tune Music"),     QStringLiteral("Warp Records Ltd"),
    };
    int tried = 0;
    for (const QFont& font : {testFont(), bold}) {
        for (const QString& name : names) {
            const qreal advance = QFontMetricsF(font).horizontalAdvance(name);
            const int rounded = QFontMetrics(font).horizontalAdvance(name);
            if (rounded >= advance) {
                continue;
            }
            ++tried;
            SCOPED_TRACE(name.toStdString() + " in " + std::to_string(font.pixelSize()));
            const QSize cell(rounded, 3 * QFontMetrics(font).lineSpacing());
            const QStringList lines = CellTextCache::wrappedLines(name, font, cell, 3);
            EXPECT_EQ(lines.size(), 2);
            EXPECT_EQ(lines.join(QLatin1Char(' ')), name) << "whole, over two lines";
            EXPECT_EQ(CellTextCache::wrappedLineCount(name, font, cell.width(), 3), lines.size());
            const QSize wide(int(std::ceil(advance)), cell.height());
            EXPECT_EQ(CellTextCache::wrappedLines(name, font, wide, 3), QStringList{name})
                << "one line where it fits";
        }
    }
    EXPECT_GT(tried, 0) << "no name of the table is wider than its whole pixels";
}

// The cache draws what drawText() draws for the same lines in the same places.
TEST(CellTextCacheTest, DrawsAsDrawTextDoes)
{
    const QFont font = testFont();
    const QFontMetrics metrics(font);
    const QString longText = QStringLiteral("Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa "
                                            "Lambda Mu Nu Xi Omicron Pi Rho Sigma Tau");
    struct Case {
        const char* name;
        QString text;
        std::function<void(CellTextCache&, QPainter&, const QString&)> cached;
        std::function<void(QPainter&, const QString&)> reference;
    };
    const auto elidedReference = [&](QPainter& p, const QString& text) {
        p.setFont(font);
        p.drawText(kCell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   metrics.elidedText(text, Qt::ElideRight, kCell.width()));
    };
    const auto wrappedReference = [&](QPainter& p, const QString& text) {
        p.setFont(font);
        const QStringList lines = CellTextCache::wrappedLines(text, font, kCell.size(), 3);
        const int spacing = metrics.lineSpacing();
        if (lines.size() == 1) {
            p.drawText(kCell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines.front());
            return;
        }
        int y = kCell.top() + (kCell.height() - static_cast<int>(lines.size()) * spacing) / 2;
        for (const QString& line : lines) {
            p.drawText(QRect(kCell.left(), y, kCell.width(), spacing),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += spacing;
        }
    };
    const Case cases[] = {
        {"short, elided", QStringLiteral("128 to 131"),
         [&](CellTextCache& c, QPainter& p, const QString& t) { c.drawElided(p, kCell, t, font); },
         elidedReference},
        {"too long, elided", longText,
         [&](CellTextCache& c, QPainter& p, const QString& t) { c.drawElided(p, kCell, t, font); },
         elidedReference},
        {"one line of a wrapped cell", QStringLiteral("House, Techno"),
         [&](CellTextCache& c, QPainter& p, const QString& t) { c.drawWrapped(p, kCell, t, font, 3); },
         wrappedReference},
        {"wrapped over lines, the last elided", longText,
         [&](CellTextCache& c, QPainter& p, const QString& t) { c.drawWrapped(p, kCell, t, font, 3); },
         wrappedReference},
        {"centred", QStringLiteral("View Tracks"),
         [&](CellTextCache& c, QPainter& p, const QString& t) { c.drawCentred(p, kCell, t, font); },
         [&](QPainter& p, const QString& t) {
             p.setFont(font);
             p.drawText(kCell, Qt::AlignCenter | Qt::TextSingleLine, t);
         }},
        {"plain", QStringLiteral("★★★☆☆"),
         [&](CellTextCache& c, QPainter& p, const QString& t) { c.drawPlain(p, kCell, t, font); },
         [&](QPainter& p, const QString& t) {
             p.setFont(font);
             p.drawText(kCell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellTextCache cache;
        const QImage expected = paint([&](QPainter& p) { c.reference(p, c.text); });
        ASSERT_TRUE(hasInk(expected));
        // Drawn from a fresh entry, then again from the cached one.
        for (int pass = 0; pass < 2; ++pass) {
            const QImage drawn = paint([&](QPainter& p) { c.cached(cache, p, c.text); });
            EXPECT_EQ(differingPixels(drawn, expected), 0) << "pass " << pass;
        }
        EXPECT_EQ(cache.size(), 1);
    }
    EXPECT_EQ(CellTextCache::wrappedLines(longText, font, kCell.size(), 3).size(), 3);
}

// The line count a row is sized by is the number of lines drawn in a cell tall enough for
// them: short and long texts, one word wider than the cell, widths of a narrow and a wide
// column, and texts of thousands of characters, whose count comes from a part of the text.
TEST(CellTextCacheTest, LineCountIsTheLinesDrawn)
{
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(12);
    QStringList many;
    for (int i = 0; i < 400; ++i) many << QStringLiteral("Artist Number %1").arg(i);
    const QString texts[] = {
        QStringLiteral("Solo"),
        QStringLiteral("Ann Vale, Bea Marlow"),
        QStringLiteral("Ann Vale, Bea Marlow, Cyan Tides, Dune Relay"),
        QStringLiteral("Ann Vale, Bea Marlow, Cyan Tides, Dune Relay, Echo Fold, Form Unit, Grey"),
        QStringLiteral("Averyveryverylongnamewithoutanyspaceatallthatrunsonandon, Bea"),
        many.mid(0, 12).join(QStringLiteral(", ")),
        many.join(QStringLiteral(", ")),
        QString(3000, u'i'),
    };
    const int lineSpacing = QFontMetrics(font).lineSpacing();
    for (const QString& text : texts) {
        for (int width : {60, 128, 208, 400, 900}) {
            for (int maxLines : {1, 2, 4}) {
                SCOPED_TRACE(QStringLiteral("%1 at %2 in %3")
                                 .arg(text.left(40), QString::number(width), QString::number(maxLines))
                                 .toStdString());
                const QSize cell(width, maxLines * lineSpacing);
                EXPECT_EQ(CellTextCache::wrappedLineCount(text, font, width, maxLines),
                          CellTextCache::wrappedLines(text, font, cell, maxLines).size());
            }
        }
    }
    EXPECT_EQ(CellTextCache::wrappedLineCount(QString(), font, 208, 4), 0);
}

TEST(CellTextCacheTest, EntriesFollowTextFontAndSizeAndAreBounded)
{
    CellTextCache cache(3);
    QImage image(kCanvas, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QFont font = testFont();
    QFont bold = font;
    bold.setBold(true);
    const QString text = QStringLiteral("Acme Records");
    cache.drawElided(painter, kCell, text, font);
    cache.drawElided(painter, kCell, text, font);
    EXPECT_EQ(cache.size(), 1);
    cache.drawElided(painter, kCell.adjusted(0, 0, -50, 0), text, font);  // narrower: elided anew
    cache.drawElided(painter, kCell, text, bold);
    EXPECT_EQ(cache.size(), 3);
    cache.drawElided(painter, kCell, QStringLiteral("Other"), font);  // over the bound: all go
    EXPECT_EQ(cache.size(), 1);
    cache.drawElided(painter, kCell, QString(), font);  // nothing to draw, nothing kept
    cache.drawWrapped(painter, QRect(0, 0, 0, 44), text, font, 2);
    EXPECT_EQ(cache.size(), 1);
}

}  // namespace
}  // namespace quelto::labels
