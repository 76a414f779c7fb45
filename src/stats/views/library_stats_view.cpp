/*
 * Lays out the Statistics window once and then refills it: build() creates the cards, and
 * showSnapshot() hands them new figures when the model reports a snapshot. Showing the view sets a
 * flag, the next paint queues the model's activation, and hiding the view switches the model off
 * again. Reports take a path of their own: both ways in end in startReport(), whose coroutine has
 * the figures made and the PDF written on a worker thread, then comes back to reveal the file or
 * show the alert.
 */
#include "stats/views/library_stats_view.h"

#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/context_await.h"
#include "platform/values.h"
#include "stats/stats_model.h"
#include "stats/stats_report.h"
#include "stats/views/export_dialogs.h"
#include "stats/views/stats_cards.h"
#include "stats/views/stats_texts.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/themed_text.h"

namespace quelto::stats {

using namespace Qt::StringLiterals;
namespace theme = ui::theme;
using ui::ThemedText;

namespace {

// Equal stretch on the columns shares the width evenly between them. The grid is returned without
// a parent; the layout it is added to takes it over.
QGridLayout* cardGrid(int columns)
{
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(14);
    for (int c = 0; c < columns; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 10);
    }
    return grid;
}

// Fills the grid row by row: with 3 columns, card 5 goes to row 1, column 2. The top alignment
// leaves a card at its own height instead of stretching it to the tallest in its row.
void place(QGridLayout* grid, int columns, const std::vector<QWidget*>& cards)
{
    for (size_t i = 0; i < cards.size(); ++i) {
        grid->addWidget(cards[i], int(i) / columns, int(i) % columns, Qt::AlignTop);
    }
}

// The suffix goes only with a value; an absent one gives the bare dash, without a unit.
QString averageText(std::optional<double> value, int decimals, const QString& suffix)
{
    return value ? formatFixed(*value, decimals) + suffix : texts::kEnDash.toString();
}

// `figures` is called on a worker thread, so it must carry what it needs and must not touch
// widgets. `view` is a QPointer because the write can outlast the window.
QCoro::Task<> writeReportTask(QPointer<LibraryStatsView> view, QString path, std::function<StatsSnapshot()> figures,
                              std::function<void(const QString&)> reveal)
{
    // The icon is made here: pixmaps belong to the GUI thread.
    const QImage icon = QGuiApplication::windowIcon().pixmap(QSize(120, 120)).toImage();
    QFuture<Result<void>> writing = QtConcurrent::run([path, figures = std::move(figures), icon] {
        return writeStatsReportFile(path, figures(), QDate::currentDate(), icon);
    });
    auto awaitWrite = awaitOn(qApp, writing);
    const Result<void> written = co_await awaitWrite;
    // With the view gone, a written report stays on disk, but no reveal, alert or signal follows.
    if (!view) {
        co_return;
    }
    if (written) {
        if (reveal) {
            reveal(path);
        }
    } else {
        showExportFailure(view, texts::kPdfFailedTitle.toString(), texts::kPdfFailedAdvice.toString());
    }
    // Emitted last, after the reveal or the alert, for success and failure alike.
    Q_EMIT view->reportFinished(path, bool(written));
}

}  // namespace

LibraryStatsView::LibraryStatsView(StatsModel& model, Actions actions, QWidget* parent)
    : QWidget(parent), m_model(model), m_links(std::move(actions))
{
    setWindowTitle(texts::kWindowTitle.toString());
    // Comes before the connection and the first showSnapshot(), which use the scroll area and the
    // cards made here.
    build();
    connect(&m_model, &StatsModel::snapshotChanged, this, [this] {
        showSnapshot(m_model.snapshot());
        // Shows the content that the constructor left hidden when the model had no figures; on
        // later snapshots this changes nothing.
        m_scroll->widget()->show();
        // The cards grew with their rows, but the grids had worked out their row heights for
        // the cards as they were when the content was last laid out (hidden, or before the
        // figures): without a fresh pass a card keeps that height and cuts off its last rows.
        if (QLayout* sections = m_scroll->widget()->layout()) {
            // invalidate() drops the cached sizes and activate() lays out at once instead of at
            // the next layout event.
            sections->invalidate();
            sections->activate();
        }
    });
    showSnapshot(m_model.snapshot());
    // Until the model has counted the library, the window shows its bar over an empty canvas
    // rather than figures of nothing.
    m_scroll->widget()->setVisible(m_model.hasFigures());
}

// Runs once, from the constructor. The cards are children of `content`, which the scroll area owns
// from setWidget() on, so the card members are plain pointers that must not be deleted.
void LibraryStatsView::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The window's bar: its title and the one action.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(28, 14, 28, 6);
    bar->addWidget(new ThemedText(texts::kWindowTitle.toString(), theme::font14Semibold(),
                                  &theme::Scheme::textPrimary, this));
    bar->addStretch(1);
    m_export = new QPushButton(texts::kExportPdf.toString(), this);
    ui::addPointingHandCursor(m_export);
    connect(m_export, &QPushButton::clicked, this, &LibraryStatsView::exportPdf);
    bar->addWidget(m_export);
    outer->addLayout(bar);

    m_scroll = new QScrollArea(this);
    // The content takes the viewport's width, so a narrower window makes the cards wrap and grow
    // taller rather than scroll sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A bar that came and went would change the content's width, and with it the height of cards
    // whose text wraps.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(28, 26, 28, 26);
    sections->setSpacing(36);

    // Adds a titled block to the end of `sections`, so the order of the calls is the order on
    // screen. The box takes over `body`.
    const auto section = [&](QStringView title, QLayout* body, int gap = 16) {
        auto* box = new QVBoxLayout;
        box->setSpacing(gap);
        box->addWidget(new ThemedText(title.toString(), theme::font20Semibold(), &theme::Scheme::textPrimary, content));
        box->addLayout(body);
        sections->addLayout(box);
    };

    // 1. Overview
    const QStringView overviewLabels[] = {texts::kTotalTracks, texts::kTotalHours, texts::kLibrarySize,
                                          texts::kAnalyzed};
    std::vector<QWidget*> cards;
    for (int i = 0; i < 4; ++i) {
        // The last of the four, the analysed count, is the one whose value is drawn in the accent
        // colour.
        m_overview[size_t(i)] = new KpiCard(overviewLabels[i].toString(), 28, i == 3, content);
        cards.push_back(m_overview[size_t(i)]);
    }
    QGridLayout* grid = cardGrid(4);
    place(grid, 4, cards);
    section(texts::kOverview, grid);

    // 2. Top Lists
    const QStringView topTitles[] = {texts::kTopArtists, texts::kTopLabels, texts::kTopGenres,
                                     texts::kTopKeys,    texts::kTopMixTypes, texts::kFileTypes};
    cards.clear();
    for (int i = 0; i < 6; ++i) {
        // showSnapshot() fills these cards by index, so the titles must keep its order: index 3 is
        // keys, index 5 file types. Reordering one side alone puts figures under the wrong title.
        m_topLists[size_t(i)] = new TopListCard(topTitles[i].toString(), true, content);
        cards.push_back(m_topLists[size_t(i)]);
    }
    grid = cardGrid(3);
    place(grid, 3, cards);
    section(texts::kTopLists, grid);

    // 3. Distributions
    m_lufs = new HistogramCard(texts::kLufsTitle.toString(), texts::kLufsEmpty.toString(), false, content);
    m_bpm = new HistogramCard(texts::kBpmTitle.toString(), texts::kBpmEmpty.toString(), false, content);
    // The year card has a numeric axis, where years without tracks leave a gap; the two cards
    // before it set their bars side by side.
    m_year = new HistogramCard(texts::kYearTitle.toString(), texts::kYearEmpty.toString(), true, content);
    grid = cardGrid(2);
    // Three cards in two columns: the year card goes to row 1, column 0, and the cell beside it
    // stays empty.
    place(grid, 2, {m_lufs, m_bpm, m_year});
    section(texts::kDistributions, grid);

    // 4. Quality Averages
    const QStringView averageLabels[] = {texts::kAvgLufs, texts::kAvgCrest, texts::kAvgBpm};
    cards.clear();
    for (int i = 0; i < 3; ++i) {
        m_averages[size_t(i)] = new KpiCard(averageLabels[i].toString(), 24, false, content);
        cards.push_back(m_averages[size_t(i)]);
    }
    m_profile = new AvgFreqProfileCard(content);
    // Takes the fourth column, beside the three averages. It has a type of its own and so a member
    // of its own, outside m_averages.
    cards.push_back(m_profile);
    grid = cardGrid(4);
    place(grid, 4, cards);
    section(texts::kQualityAverages, grid);

    // 5. Action Items: its own header with a hint, then the seven rows.
    auto* actionBox = new QVBoxLayout;
    actionBox->setSpacing(14);
    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(new ThemedText(texts::kActionItems.toString(), theme::font20Semibold(),
                                     &theme::Scheme::textPrimary, content));
    header->addWidget(new ThemedText(texts::kActionHint.toString(), theme::font12(), &theme::Scheme::textTertiary,
                                     content));
    actionBox->addLayout(header);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    const auto& filters = library::allActionFilters();
    // m_rows has seven places, so there must not be more than seven filters. Row i later shows
    // actionCounts[i], which is kept in the same order as the filters.
    for (size_t i = 0; i < filters.size(); ++i) {
        m_rows[i] = new ActionItemRow(filters[i], m_links.applyActionFilter, content);
        rows->addWidget(m_rows[i]);
    }
    actionBox->addLayout(rows);
    sections->addLayout(actionBox);

    // 6. Submissions
    m_totalSent = new KpiCard(texts::kTotalSent.toString(), 24, false, content);
    m_status = new SubmissionStatusCard(content);
    m_submittedLabels = new TopListCard(texts::kTopLabelsSubmitted.toString(), false, content);
    grid = cardGrid(3);
    place(grid, 3, {m_totalSent, m_status, m_submittedLabels});
    section(texts::kSubmissions, grid);

    // Takes up the spare height of a tall window, so the sections stay together at the top.
    sections->addStretch(1);
    m_scroll->setWidget(content);
    // The window paints the canvas colour; the scroll area shows it through.
    content->setAutoFillBackground(false);
    outer->addWidget(m_scroll, 1);
}

// Hands the figures to the cards by the positions build() gave them. It needs the cards to exist,
// but not to be visible.
void LibraryStatsView::showSnapshot(const StatsSnapshot& s)
{
    m_overview[0]->setValue(QString::number(s.trackCount));
    m_overview[1]->setValue(formatFixed(s.totalHours, 1));
    m_overview[2]->setValue(formatFixed(s.librarySizeGB, 2) + u" GB"_s);
    // Analysed tracks over all tracks: 120 analysed and 30 not analysed show as "120 / 150".
    m_overview[3]->setValue(u"%1 / %2"_s.arg(s.analysis.analysed).arg(s.analysis.analysed + s.analysis.notAnalysed));

    m_topLists[0]->setItems(s.artists);
    m_topLists[1]->setItems(s.labels);
    m_topLists[2]->setItems(s.genres);
    m_topLists[3]->setItems(s.keys);
    m_topLists[4]->setItems(s.mixTypes);
    m_topLists[5]->setItems(s.fileTypes);

    m_lufs->setBars(HistogramCard::lufsBars(s.lufsRanges));
    m_bpm->setBars(HistogramCard::bpmBars(s.bpmBuckets));
    m_year->setBars(HistogramCard::yearBars(s.years));

    m_averages[0]->setValue(averageText(s.avgLufs, 1, u" dB"_s));
    m_averages[1]->setValue(averageText(s.avgCrest, 2, QString()));
    // roundedHalfAway() may itself give no value, so the dash below stands for an absent average
    // and also for one that it does not round.
    const std::optional<qint64> bpm = s.avgBpm ? roundedHalfAway(*s.avgBpm) : std::nullopt;
    m_averages[2]->setValue(bpm ? QString::number(*bpm) : texts::kEnDash.toString());
    m_profile->setValues(s.avgDevLow, s.avgDevMid, s.avgDevHigh);

    for (size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setCount(s.actionCounts[i]);
    }

    m_totalSent->setValue(QString::number(s.submissions.total));
    m_status->setByStatus(s.submissions.byStatus);
    m_submittedLabels->setItems(s.submissions.byLabel);
}

void LibraryStatsView::exportPdf()
{
    QFileDialog* dialog = openSaveDialog(this, texts::kPdfFileName.toString(), texts::kPdfNameFilter.toString(),
                                         u"pdf"_s);
    // With `this` as the context the connection ends with the view, so the handler cannot run on a
    // deleted one.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!path.isEmpty()) {
            // The report shows the lists as they are now, not as last painted; the figures
            // are made beside the report, off this thread.
            startReport(path, m_model.snapshotJob());
        }
    });
}

void LibraryStatsView::writeReport(const QString& path, StatsSnapshot snapshot)
{
    // Wraps the finished figures in a function, so that this call and exportPdf() share one path;
    // the worker thread gets them by calling it.
    startReport(path, [snapshot = std::move(snapshot)] { return snapshot; });
}

void LibraryStatsView::startReport(const QString& path, std::function<StatsSnapshot()> figures)
{
    // The task goes on after `running` is dropped. It gets its own copy of revealFile and a
    // QPointer to the view, so it does not depend on the view staying alive.
    auto running = writeReportTask(QPointer<LibraryStatsView>(this), path, std::move(figures), m_links.revealFile);
    Q_UNUSED(running);
}

void LibraryStatsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Working out the figures of a big library takes a while: the window paints first, with
    // the figures it showed last (none the first time), and the new ones follow.
    m_activateAfterPaint = true;
}

void LibraryStatsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Withdraws an activation that no paint has queued yet; one already queued is stopped by its
    // own isVisible() check.
    m_activateAfterPaint = false;
    m_model.setActive(false);
}

void LibraryStatsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeFor(this)->bgCanvas);
    if (m_activateAfterPaint) {
        // Cleared before the call is queued, so that further paints do not queue it again.
        m_activateAfterPaint = false;
        // Queued rather than called directly, so that the model starts only after this paint event
        // has returned and new figures do not change widgets in the middle of painting. The call
        // is dropped if the view is deleted first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible()) {
                    m_model.setActive(true);
                }
            },
            Qt::QueuedConnection);
    }
}

}  // namespace quelto::stats
