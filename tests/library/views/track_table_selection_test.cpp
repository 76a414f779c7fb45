// The track table (Library and My Tracks) with selected rows: every part of a selected row
// stays readable on the selection fill, and a click leaves the view where it is.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <optional>

#include "analysis/waveform_peaks_cache.h"
#include "library/library_table_model.h"
#include "library/track_list.h"
#include "library/views/library_track_table.h"
#include "mytracks/my_tracks_table_model.h"
#include "mytracks/views/my_tracks_view.h"
#include "mytracks/views/my_tracks_view_fixture.h"
#include "support/track_list_fill.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/ui_test_support.h"

namespace quelto::library {
namespace {

using namespace Qt::StringLiterals;
using analysis::AnalysisStatus;

// Rows built so that each part of a row has a cell of its own: a track without a title shows
// nothing but its icon, played dot or seal in the Title cell.
enum Row {
    kPlaying,       // the current track, playing; rated; with peaks; sent three times
    kPaused,        // a second table's current track, paused (see below)
    kFailed,        // analysis failed
    kUnreachable,   // file unreachable
    kDenied,        // permission denied: the icon and a title in the error colour
    kPlayedOwnWork, // the played dot and the own-work seal
    kUnrated,       // rating 0: the "–" of the Rating cell
    kRows
};

void shapeRow(int row, storage::Track& t)
{
    t.title = QString();
    t.createdAt = u"2025-03-01T14:05:09Z"_s;
    t.starRating = 4;
    switch (row) {
        case kFailed:
            t.analysisStatus = AnalysisStatus::Failed;
            break;
        case kUnreachable:
            t.analysisStatus = AnalysisStatus::Unreachable;
            break;
        case kDenied:
            t.analysisStatus = AnalysisStatus::Failed;
            t.analysisFailureReason = u"tcc_denied"_s;
            t.title = u"Denied Track"_s;
            break;
        case kPlayedOwnWork:
            t.playCount = 2;
            t.isOwnWork = true;
            break;
        case kUnrated:
            t.starRating = 0;
            break;
        default:
            break;
    }
}

// Which part of a cell to measure. A Title cell without a title holds its icon slot (14 wide),
// then, 6 apart, the played dot (6 wide) and the seal (14 wide) where the text would end.
// A Sent cell of three submissions centres the plane (14 wide) and, 2 apart, the "3".
enum class Area { Cell, IconSlot, TitleText, Dot, Seal, SentPlane, SentCount };

struct Part {
    const char* name;
    int row;
    TableColumn column;
    Area area;
};

const Part kParts[] = {
    {"playing icon", kPlaying, TableColumn::Title, Area::Cell},
    {"paused icon", kPaused, TableColumn::Title, Area::Cell},
    {"failed icon", kFailed, TableColumn::Title, Area::Cell},
    {"unreachable icon", kUnreachable, TableColumn::Title, Area::Cell},
    {"permission icon", kDenied, TableColumn::Title, Area::IconSlot},
    {"permission title", kDenied, TableColumn::Title, Area::TitleText},
    {"played dot", kPlayedOwnWork, TableColumn::Title, Area::Dot},
    {"own-work seal", kPlayedOwnWork, TableColumn::Title, Area::Seal},
    {"stars of the current row", kPlaying, TableColumn::Rating, Area::Cell},
    {"stars", kFailed, TableColumn::Rating, Area::Cell},
    {"rating dash", kUnrated, TableColumn::Rating, Area::Cell},
    {"missing artist", kPlaying, TableColumn::Artist, Area::Cell},
    {"missing LUFS", kPlaying, TableColumn::Lufs, Area::Cell},
    {"added date", kPlaying, TableColumn::Added, Area::Cell},
    {"waveform", kPlaying, TableColumn::Waveform, Area::Cell},
    {"paper plane", kPlaying, TableColumn::Sent, Area::SentPlane},
    {"sent count", kPlaying, TableColumn::Sent, Area::SentCount},
};

struct Look {
    const char* scheme;
    bool windowActive;
};

void PrintTo(const Look& look, std::ostream* os)
{
    *os << look.scheme << (look.windowActive ? ", window active" : ", window inactive");
}

// The Library table and the My Tracks table (its column set, with the Sent column) over the
// same rows, every row selected, shown in a scheme with the window active or not.
class SelectedTrackRows : public testing::TestWithParam<Look> {
protected:
    void SetUp() override
    {
        ui::symbols::loadFont();
        scheme = ui::theme::scheme(QString::fromLatin1(GetParam().scheme));
        ui::setApplicationScheme(scheme);
        test::fillTrackList(list, kRows, shapeRow);
        myTracks.setSentSource({[](const QString&) { return 3; }, {}});
        // The Library marks tracks the system denies us; My Tracks shows them as failed.
        for (LibraryTableModel* model : {&library, static_cast<LibraryTableModel*>(&myTracks)}) {
            model->setPlaying(true);
            model->setCurrentTrackId(u"T0"_s);
        }
        for (LibraryTrackTable* table : {&libraryTable, &myTracksTable}) {
            ColumnLayout layout = defaultColumnLayout(table->tableModel().columns());
            for (ColumnLayoutEntry& entry : layout) {
                entry.visible = true;  // the Added column too
            }
            table->applyColumnLayout(layout);
            table->setPalette(ui::paletteFor(scheme));
            table->setPeaksCache(&peaks);
            table->resize(3000, 400);
            QSet<QString> all;
            for (int row = 0; row < kRows; ++row) {
                all.insert(QStringLiteral("T%1").arg(row));
            }
            table->setSelectedIds(all);
            table->requestVisibleCells();
        }
        // The paused current track is shown by a second pair of models: the same rows, T1 the
        // current track, the player paused.
        paused.setPlaying(false);
        paused.setCurrentTrackId(u"T1"_s);
        pausedTable.setPalette(ui::paletteFor(scheme));
        pausedTable.resize(900, 400);
        pausedTable.setSelectedIds({u"T1"_s});

        for (LibraryTrackTable* table : {&libraryTable, &myTracksTable, &pausedTable}) {
            table->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
        }
        other.resize(200, 200);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return libraryTable.peaksOf(u"T0"_s) && myTracksTable.peaksOf(u"T0"_s);
        }, 3000));
    }

    void TearDown() override { ui::setApplicationScheme(ui::theme::nocturne()); }

    // The area of the part in the table's viewport.
    static QRect areaOf(const LibraryTrackTable& table, const Part& part)
    {
        const LibraryTableModel& model = table.tableModel();
        const QRect cell = table.visualRect(model.index(part.row, model.columns().indexOf(part.column)))
                               .adjusted(6, 2, -6, -2);
        constexpr int kSlot = 14;
        switch (part.area) {
            case Area::IconSlot:
                return QRect(cell.left(), cell.top(), kSlot, cell.height());
            case Area::TitleText:
                return cell.adjusted(kSlot + 4, 0, 0, 0);
            case Area::Dot:
                return QRect(cell.left() + 25, cell.top(), 8, cell.height());
            case Area::Seal:
                return QRect(cell.left() + 37, cell.top(), 16, cell.height());
            case Area::SentPlane:
                return QRect(cell.left(), cell.top(), cell.width() - 13, cell.height());
            case Area::SentCount:
                return QRect(cell.right() - 12, cell.top(), 13, cell.height());
            case Area::Cell:
                break;
        }
        return cell;
    }

    ui::theme::Scheme scheme;
    TrackList list;
    LibraryTableModel library{list};
    mytracks::MyTracksTableModel myTracks{list};
    LibraryTableModel paused{list};
    // Every track's waveform at full height; made before the tables and gone after them.
    analysis::WaveformPeaksCache peaks{[](const QString&) -> Result<std::optional<QByteArray>> {
        return std::optional<QByteArray>(QByteArray(40, char(255)));
    }};
    LibraryTrackTable libraryTable{library};
    LibraryTrackTable myTracksTable{myTracks};
    LibraryTrackTable pausedTable{paused};
    QWidget other;
};

TEST_P(SelectedTrackRows, EveryPartStaysReadableOnTheSelection)
{
    for (LibraryTrackTable* table : {&libraryTable, &myTracksTable, &pausedTable}) {
        // The table's window is the active one, or another window (or a sheet) is.
        ASSERT_TRUE(ui::test::showActive(GetParam().windowActive ? static_cast<QWidget*>(table) : &other));
        ASSERT_EQ(table->isActiveWindow(), GetParam().windowActive);
        const QImage image = ui::test::renderSharp(table->viewport());
        if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
            image.save(QStringLiteral("%1/selected-rows-%2-%3-%4.png")
                           .arg(shots, QString::fromLatin1(GetParam().scheme),
                                GetParam().windowActive ? u"active"_s : u"inactive"_s,
                                table == &myTracksTable ? u"mytracks"_s
                                : table == &pausedTable ? u"paused"_s
                                                        : u"library"_s));
        }
        for (const Part& part : kParts) {
            const bool pausedPart = part.row == kPaused;
            if (pausedPart != (table == &pausedTable) ||
                table->tableModel().columns().indexOf(part.column) < 0) {
                continue;
            }
            SCOPED_TRACE(part.name);
            SCOPED_TRACE(table == &myTracksTable ? "My Tracks" : "Library");
            const QRect area = ui::test::sharp(areaOf(*table, part));
            ASSERT_TRUE(image.rect().contains(area));
            EXPECT_TRUE(ui::test::near(image.pixelColor(area.topLeft()), scheme.selectBg))
                << "the row is painted selected";
            EXPECT_GE(ui::test::strongestContrast(image, area, scheme.selectBg), 3.0);
        }
    }
}

// How much of `pixel` is `ink` laid over `background` (0 to 1), where the pixel is a blend of
// the two (each channel within 6 of it); none where it is a blend of something else. A symbol
// is copied from an image drawn at one pixel per unit, so even its most solid pixel in a sharp
// render may be part ink, part fill.
std::optional<double> inkCoverage(const QColor& pixel, const QColor& ink, const QColor& background)
{
    const double towards[3] = {double(ink.red() - background.red()), double(ink.green() - background.green()),
                               double(ink.blue() - background.blue())};
    const double found[3] = {double(pixel.red() - background.red()),
                             double(pixel.green() - background.green()),
                             double(pixel.blue() - background.blue())};
    const double length = towards[0] * towards[0] + towards[1] * towards[1] + towards[2] * towards[2];
    if (length == 0) {
        return std::nullopt;
    }
    const double share = (found[0] * towards[0] + found[1] * towards[1] + found[2] * towards[2]) / length;
    for (int c = 0; c < 3; ++c) {
        if (std::abs(found[c] - share * towards[c]) > 6) {
            return std::nullopt;
        }
    }
    return share;
}

// A selected row whose file the app may not read keeps its title red in every scheme, with the
// window active or not: the error colour as keptOnSelection() keeps it readable, plainly red,
// not the selection's white with a blush of red.
class DeniedTitleOnTheSelection : public SelectedTrackRows {};

TEST_P(DeniedTitleOnTheSelection, StaysRedAndReadable)
{
    ASSERT_TRUE(ui::test::showActive(GetParam().windowActive ? static_cast<QWidget*>(&libraryTable) : &other));
    ASSERT_EQ(libraryTable.isActiveWindow(), GetParam().windowActive);
    const QImage image = ui::test::renderSharp(libraryTable.viewport());
    const QRect area =
        ui::test::sharp(areaOf(libraryTable, {"permission title", kDenied, TableColumn::Title,
                                              Area::TitleText}));
    // The most solid pixel of the title: a stem of a letter, covered whole at this scale.
    const QColor ink = ui::test::strongestInk(image, area, scheme.selectBg);
    const QColor expected = ui::keptOnSelection(scheme, scheme.error);
    EXPECT_TRUE(ui::test::near(ink, expected, 4))
        << ink.name().toStdString() << " drawn, " << expected.name().toStdString() << " expected";
    EXPECT_GE(ui::contrastRatio(ink, scheme.selectBg), 2.95);
    EXPECT_TRUE(ui::test::visiblyRed(ink)) << ink.name().toStdString() << " reads as red";
    if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
        image.copy(QRect(0, area.top(), area.right() + 1, area.height()))
            .save(QStringLiteral("%1/denied-title-%2-%3.png")
                      .arg(shots, QString::fromLatin1(GetParam().scheme),
                           GetParam().windowActive ? u"active"_s : u"inactive"_s));
    }
}

// Selection does not change what a row's status icon says: on a selected row the failed (!),
// unreachable (?) and permission-denied (●) icons keep their status colour, as keptOnSelection()
// keeps it readable on the fill (the same as the denied title), in every scheme with the window
// active or not; in the Library table and in My Tracks, which shows a denied track as failed.
class StatusIconsOnTheSelection : public SelectedTrackRows {};

TEST_P(StatusIconsOnTheSelection, KeepTheirStatusColour)
{
    struct Icon {
        const char* name;
        int row;
        QColor ui::theme::Scheme::*status;
    };
    const Icon icons[] = {
        {"failed", kFailed, &ui::theme::Scheme::error},
        {"unreachable", kUnreachable, &ui::theme::Scheme::warning},
        {"permission denied", kDenied, &ui::theme::Scheme::error},
    };
    for (LibraryTrackTable* table : {&libraryTable, &myTracksTable}) {
        SCOPED_TRACE(table == &myTracksTable ? "My Tracks" : "Library");
        ASSERT_TRUE(ui::test::showActive(GetParam().windowActive ? static_cast<QWidget*>(table) : &other));
        ASSERT_EQ(table->isActiveWindow(), GetParam().windowActive);
        const QImage image = ui::test::renderSharp(table->viewport());
        for (const Icon& icon : icons) {
            SCOPED_TRACE(icon.name);
            const QRect slot =
                ui::test::sharp(areaOf(*table, {icon.name, icon.row, TableColumn::Title, Area::IconSlot}));
            ASSERT_TRUE(ui::test::near(image.pixelColor(slot.topLeft()), scheme.selectBg))
                << "the row is painted selected";
            const QColor ink = ui::test::strongestInk(image, slot, scheme.selectBg);
            const QColor status = scheme.*icon.status;
            const QColor expected = ui::keptOnSelection(scheme, status);
            const std::optional<double> coverage = inkCoverage(ink, expected, scheme.selectBg);
            EXPECT_TRUE(coverage && *coverage >= 0.75)
                << ink.name().toStdString() << " drawn, " << expected.name().toStdString()
                << " expected (" << status.name().toStdString() << " off the selection)";
            EXPECT_TRUE(ui::test::showsHue(ink, status.hsvHueF() * 360.0))
                << ink.name().toStdString() << " shows the hue of " << status.name().toStdString();
            EXPECT_GE(ui::contrastRatio(ink, scheme.selectBg), 2.95);
        }
        if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
            const QRect rows = ui::test::sharp(areaOf(*table, {"", kFailed, TableColumn::Title, Area::Cell}))
                                   .united(ui::test::sharp(areaOf(*table, {"", kDenied, TableColumn::Title,
                                                                           Area::Cell})));
            image.copy(rows).save(QStringLiteral("%1/status-icons-%2-%3-%4.png")
                                      .arg(shots, QString::fromLatin1(GetParam().scheme),
                                           GetParam().windowActive ? u"active"_s : u"inactive"_s,
                                           table == &myTracksTable ? u"mytracks"_s : u"library"_s));
        }
    }
}

const Look kLooks[] = {
    {"openair", true}, {"openair", false},   {"nocturne", true},
    {"nocturne", false}, {"pulse", false}, {"velvet", false},
};

std::string lookName(const testing::TestParamInfo<Look>& look)
{
    std::string scheme = look.param.scheme;
    std::erase(scheme, '-');
    return scheme + (look.param.windowActive ? "Active" : "Inactive");
}

INSTANTIATE_TEST_SUITE_P(Schemes, SelectedTrackRows, testing::ValuesIn(kLooks), lookName);

const Look kEverySchemeAndWindow[] = {
    {"nocturne", true}, {"nocturne", false}, {"pulse", true},       {"pulse", false},
    {"velvet", true},   {"velvet", false},   {"openair", true},     {"openair", false},
    {"system", true},   {"system", false},   {"system-dark", true}, {"system-dark", false},
};

INSTANTIATE_TEST_SUITE_P(Schemes, DeniedTitleOnTheSelection, testing::ValuesIn(kEverySchemeAndWindow),
                         lookName);
INSTANTIATE_TEST_SUITE_P(Schemes, StatusIconsOnTheSelection, testing::ValuesIn(kEverySchemeAndWindow),
                         lookName);

// How far two renders of a symbol differ in shape: each pixel's ink is its distance from the
// background (the largest channel difference) over the most any pixel of the two has; the
// measure is the share of the pixels inked in either (ink >= 0.5) whose ink differs by 0.5
// or more, taken where the two lie over each other best (shifted up to 4 pixels sideways and
// 2 up or down): the same glyph drawn a pixel further right is not another glyph.
double shapeDifference(const QImage& a, const QImage& b, const QColor& background)
{
    const auto distance = [&](const QImage& image, int x, int y) {
        if (!image.rect().contains(x, y)) {
            return 0;
        }
        const QColor c = image.pixelColor(x, y);
        return std::max({std::abs(c.red() - background.red()), std::abs(c.green() - background.green()),
                         std::abs(c.blue() - background.blue())});
    };
    int most = 1;
    for (const QImage* image : {&a, &b}) {
        for (int y = 0; y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                most = std::max(most, distance(*image, x, y));
            }
        }
    }
    double best = 1.0;
    for (int dx = -4; dx <= 4; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
            int inked = 0;
            int differing = 0;
            for (int y = -2; y < a.height() + 2; ++y) {
                for (int x = -4; x < a.width() + 4; ++x) {
                    const double inkA = double(distance(a, x, y)) / most;
                    const double inkB = double(distance(b, x + dx, y + dy)) / most;
                    inked += std::max(inkA, inkB) >= 0.5 ? 1 : 0;
                    differing += std::abs(inkA - inkB) >= 0.5 ? 1 : 0;
                }
            }
            if (inked > 0) {
                best = std::min(best, double(differing) / inked);
            }
        }
    }
    return best;
}

// The current row playing and paused, each selected and not, in every scheme: the two status
// symbols, drawn by the table at its size, differ in shape at a glance (the one-wave speaker
// differed from the bare one by a pixel column: 0.16 by this measure).
class PlayingAndPausedRows : public testing::TestWithParam<QString> {
protected:
    void TearDown() override { ui::setApplicationScheme(ui::theme::nocturne()); }
};

TEST_P(PlayingAndPausedRows, TellThemselvesApart)
{
    ui::symbols::loadFont();
    const ui::theme::Scheme scheme = ui::theme::scheme(GetParam());
    ui::setApplicationScheme(scheme);
    TrackList list;
    test::fillTrackList(list, 3);
    LibraryTableModel model{list};
    model.setCurrentTrackId(u"T1"_s);
    LibraryTrackTable table{model};
    table.setPalette(ui::paletteFor(scheme));
    table.resize(700, 200);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    const QRect title = table.visualRect(model.index(1, model.columns().indexOf(TableColumn::Title)));
    // The 14-wide slot after the cell's padding, with room for the 17-pixel symbol image.
    const QRect slot(title.left() + 6 - 3, title.top(), 14 + 6, title.height());
    const QRect row(0, title.top(), 420, title.height());
    QList<QImage> strips;  // for the pictures: playing, paused; then the same selected
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        table.setSelectedIds(selected ? QSet<QString>{u"T1"_s} : QSet<QString>{});
        QImage symbols[2];
        for (const bool playing : {true, false}) {
            model.setPlaying(playing);
            QCoreApplication::processEvents();
            const QImage image = ui::test::render(table.viewport());
            symbols[playing ? 0 : 1] = image.copy(slot);
            strips << image.copy(row);
        }
        const QColor background = symbols[0].pixelColor(0, 0);
        const double difference = shapeDifference(symbols[0], symbols[1], background);
        EXPECT_GE(difference, 0.3) << "the two symbols differ in shape by " << difference;
    }
    if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR");
        !shots.isEmpty() && (GetParam() == u"nocturne"_s || GetParam() == u"openair"_s)) {
        // Side by side as they stand in a table: playing above paused, then both selected.
        QImage picture(row.width(), row.height() * int(strips.size()), QImage::Format_ARGB32);
        QPainter painter(&picture);
        for (qsizetype i = 0; i < strips.size(); ++i) {
            painter.drawImage(0, row.height() * int(i), strips[i]);
        }
        painter.end();
        picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .save(QStringLiteral("%1/65-rows-%2.png")
                      .arg(shots, GetParam() == u"openair"_s ? u"light"_s : u"dark"_s));
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, PlayingAndPausedRows,
                         testing::Values(u"nocturne"_s, u"pulse"_s, u"velvet"_s, u"openair"_s,
                                         u"system"_s, u"system-dark"_s),
                         [](const testing::TestParamInfo<QString>& scheme) {
                             QString name = scheme.param;
                             return name.remove(u'-').toStdString();
                         });

// A press makes the clicked cell current and leaves the view where it is: on a table
// scrolled right to read the measures, it jumped back to the Title column.
void expectClickKeepsTheView(LibraryTrackTable& table)
{
    const LibraryTableModel& model = table.tableModel();
    QScrollBar* bar = table.horizontalScrollBar();
    for (const auto& [row, column] : {std::pair{3, TableColumn::Lufs}, std::pair{5, TableColumn::Crest},
                                      std::pair{1, TableColumn::Lra}}) {
        SCOPED_TRACE(row);
        bar->setValue(bar->maximum());
        ASSERT_GT(bar->value(), 0) << "the table scrolls sideways";
        const int scrolled = bar->value();
        const QModelIndex cell = model.index(row, model.columns().indexOf(column));
        const QRect rect = table.visualRect(cell);
        ASSERT_TRUE(table.viewport()->rect().contains(rect.center()));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rect.center());
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), scrolled);
        EXPECT_EQ(table.currentIndex(), cell);
        EXPECT_EQ(table.selectedIds(), QSet<QString>{model.trackIdAt(row)});
    }
    SCOPED_TRACE("the keys move on from the clicked cell");
    const QModelIndex before = table.currentIndex();
    QTest::keyClick(&table, Qt::Key_Down);
    EXPECT_EQ(table.currentIndex(), model.index(before.row() + 1, before.column()));
}

TEST(TrackTableClick, TheClickedCellBecomesCurrentAndTheViewStays)
{
    TrackList list;
    test::fillTrackList(list, 20, [](int i, storage::Track& t) { t.lufsIntegrated = -8.0 - i; });
    LibraryTableModel model{list};
    LibraryTrackTable table{model};
    table.resize(600, 400);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    QCoreApplication::processEvents();
    expectClickKeepsTheView(table);
}

class MyTracksClick : public mytracks::test::MyTracksViewFixture {};

TEST_F(MyTracksClick, TheClickedCellBecomesCurrentAndTheViewStays)
{
    viewSize = QSize(700, 500);
    fill(20);
    view();
    QCoreApplication::processEvents();
    expectClickKeepsTheView(*view().table());
}

}  // namespace
}  // namespace quelto::library
