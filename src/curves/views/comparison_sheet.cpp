/*
 * Builds a dialog around one ComparisonModel, which holds the chosen curve, the custom curves, the
 * entries, the sort order and the highlight. startLoading feeds it, curves before entries, and
 * showEntries then leaves the loading page. Curve choice, sorting and new entries go through
 * refresh(), which rebuilds the list and repaints the chart, while a row click goes through
 * clickRow(), which only recolours. Neither the rows nor the chart watch the model, so change the
 * model first and then call one of these.
 */
#include "curves/views/comparison_sheet.h"

#include <QComboBox>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "curves/comparison_sources.h"
#include "curves/views/comparison_chart_view.h"
#include "curves/views/curve_picker.h"
#include "curves/views/sheet_support.h"
#include "ui/action_button.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/themed_text.h"
#include "ui/views/busy_spinner.h"

namespace quelto::curves {

namespace {

// The values are indexes into m_body, so they must match the order in which the constructor adds
// the pages: loading, empty, content.
enum Page { LoadingPage = 0, EmptyPage = 1, ContentPage = 2 };

QFont monoFigureFont()
{
    return ui::theme::monospacedFont(13);
}

// One list row: swatch, title over subtitle, figure; a click toggles the highlight.
class ComparisonRow final : public QWidget {
public:
    ComparisonRow(std::function<void()> onClick, QWidget* parent) : QWidget(parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground, false);
    }
    // Takes the accent along with the state, because paintEvent has no other source for the
    // colour.
    void setHighlighted(bool on, const QColor& accent)
    {
        m_highlighted = on;
        m_accent = accent;
        update();
    }

protected:
    // Acts on release and only inside the row, so a press that is dragged off and let go elsewhere
    // does nothing. The callback is the last step here, and it must not delete this row, whose
    // event is still being handled.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onClick();
        }
    }
    void paintEvent(QPaintEvent*) override
    {
        // An unhighlighted row paints nothing and lets the background behind it show through.
        if (m_highlighted) {
            QPainter(this).fillRect(rect(), ui::theme::withOpacity(m_accent, 0.08));
        }
    }

private:
    std::function<void()> m_onClick;
    bool m_highlighted = false;
    QColor m_accent;
};

// The 10 × 10 colour square; a clear one keeps names aligned for entries outside the chart.
class Swatch final : public QWidget {
public:
    Swatch(std::optional<QColor> color, QWidget* parent) : QWidget(parent), m_color(std::move(color))
    {
        setFixedSize(10, 10);
        // The two object names let a lookup tell a coloured swatch from a clear one without
        // painting it.
        setObjectName(m_color ? QStringLiteral("swatch") : QStringLiteral("clearSwatch"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_color) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_color);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    std::optional<QColor> m_color;
};

}  // namespace

ComparisonSheetTexts trackComparisonTexts()
{
    // The strings fill ComparisonSheetTexts by position: title, list header, plural noun, empty
    // text. All four are QStrings, so a swapped pair would still compile.
    return {QStringLiteral("Compare Frequency Profiles"), QStringLiteral("Track"), QStringLiteral("tracks"),
            QStringLiteral("None of the selected tracks have frequency data. Analyze them first.")};
}

ComparisonSheetTexts labelComparisonTexts()
{
    return {QStringLiteral("Compare Label Profiles"), QStringLiteral("Label"), QStringLiteral("labels"),
            QStringLiteral("None of the selected labels have analyzed tracks with frequency data.")};
}

ComparisonSheet::ComparisonSheet(ComparisonSheetTexts texts, CurveSheetLinks links, QWidget* parent)
    : QDialog(parent), m_texts(std::move(texts)), m_links(std::move(links))
{
    setWindowTitle(m_texts.title);
    setMinimumSize(720, 560);
    const auto scheme = ui::schemeFor(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->setSpacing(12);
    auto* title = new QLabel(m_texts.title, this);
    title->setFont(ui::theme::systemFont(15, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    m_picker = new QComboBox(this);
    m_picker->setFixedWidth(200);
    m_picker->setAccessibleName(QStringLiteral("Reference curve"));
    header->addWidget(m_picker);
    auto* done = new ui::PrimaryActionButton(QStringLiteral("Done"), std::nullopt, ui::ActionButton::Size::Default, this);
    connect(done, &ui::ActionButton::triggered, this, &QDialog::accept);
    header->addWidget(done);
    column->addLayout(header);
    column->addWidget(sheetDivider(this));

    // The three pages are added below in the order of the Page enum; only the index decides which
    // one is seen.
    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);

    auto* loading = new QWidget(m_body);
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    auto* spinner = new ui::BusySpinner(20, loading);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* loadingText = new QLabel(QStringLiteral("Loading…"), loading);
    loadingColumn->addWidget(loadingText, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    m_body->addWidget(loading);

    m_empty = new QLabel(m_texts.emptyText, m_body);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    tintLabel(m_empty, scheme->textSecondary);
    m_body->addWidget(m_empty);

    auto* content = new QWidget(m_body);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    m_noteRow = new QWidget(content);
    m_noteRow->setAutoFillBackground(true);
    QPalette notePalette = m_noteRow->palette();
    notePalette.setColor(QPalette::Window, ui::theme::withOpacity(scheme->textSecondary, 0.06));
    m_noteRow->setPalette(notePalette);
    auto* noteLayout = new QHBoxLayout(m_noteRow);
    noteLayout->setContentsMargins(12, 8, 12, 8);
    noteLayout->setSpacing(8);
    noteLayout->addWidget(symbolLabel(QStringLiteral("info.circle"), 13, scheme->textSecondary, m_noteRow));
    m_note = new QLabel(m_noteRow);
    m_note->setFont(ui::theme::font11());
    tintLabel(m_note, scheme->textSecondary);
    noteLayout->addWidget(m_note, 1);
    contentColumn->addWidget(m_noteRow);

    // The chart gets a reference to m_model and not a copy, so a change to the model needs just an
    // update() to show.
    m_chart = new ComparisonChartView(m_model, content);
    auto* chartHolder = new QVBoxLayout;
    chartHolder->setContentsMargins(12, 12, 12, 12);
    chartHolder->addWidget(m_chart);
    contentColumn->addLayout(chartHolder, 1);
    contentColumn->addWidget(sheetDivider(content));

    auto* listHeader = new QHBoxLayout;
    listHeader->setContentsMargins(12, 8, 12, 8);
    auto* headerText = new QLabel(m_texts.listHeader, content);
    headerText->setFont(ui::theme::font11());
    tintLabel(headerText, scheme->textSecondary);
    listHeader->addWidget(headerText, 1);
    m_sort = new QToolButton(content);
    m_sort->setAutoRaise(true);
    m_sort->setCursor(Qt::PointingHandCursor);
    // The button has no text or icon of its own. Two labels in a layout inside it let the words
    // and the symbol glyph use different fonts.
    auto* sortLabel = new QHBoxLayout(m_sort);
    sortLabel->setContentsMargins(4, 2, 4, 2);
    sortLabel->setSpacing(2);
    auto* sortText = new QLabel(QStringLiteral("Tonal deviation"), m_sort);
    sortText->setFont(ui::theme::font11());
    tintLabel(sortText, scheme->textSecondary);
    m_chevron = new QLabel(m_sort);
    m_chevron->setFont(ui::symbols::font(9));
    tintLabel(m_chevron, scheme->textSecondary);
    for (QLabel* part : {sortText, m_chevron}) {
        // Without this the labels would receive the mouse events themselves, and the hover and
        // press would not go straight to the button.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        sortLabel->addWidget(part);
    }
    m_sort->setToolTip(QStringLiteral("Tonal deviation across 10 bands from reference \u2013 lower is closer match"));
    connect(m_sort, &QToolButton::clicked, this, &ComparisonSheet::toggleSort);
    listHeader->addWidget(m_sort);
    contentColumn->addLayout(listHeader);
    contentColumn->addWidget(sheetDivider(content));

    auto* scroll = new QScrollArea(content);
    // The holder follows the width of the viewport, so each row spans the list and its figure
    // stays at the right edge.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_rowsHolder = new QWidget(scroll);
    m_rows = new QVBoxLayout(m_rowsHolder);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // The stretch takes the spare height, which keeps a short list at the top. rebuildRows()
    // counts on it being the last item.
    m_rows->addStretch(1);
    scroll->setWidget(m_rowsHolder);
    contentColumn->addWidget(scroll, 1);
    m_body->addWidget(content);
    m_body->setCurrentIndex(LoadingPage);

    // activated is emitted for a choice by the user, not when code changes the index, so refilling
    // the picker does not come back through here.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        m_model.setSelectedCurve(m_picker->itemData(index).toString());
        refresh();
    });
    if (m_links.observeCurveChanged) {
        m_links.observeCurveChanged(this, [this] { reloadCustomCurves(); });
    }
    // Sets the chevron and the size of the sort button while the model has no entries yet. It does
    // not switch pages, so the loading page stays in front.
    refresh();
}

// Runs in two waits, one inside the other: the curves are delivered, then the entries. The default
// key and a first filling of the picker come before both, so the header is usable while the
// loading page shows.
void ComparisonSheet::startLoading(QFuture<std::optional<std::vector<ComparisonEntry>>> entries)
{
    // A missing link and an empty setting end the same way, with the built-in default key.
    QString key = m_links.defaultCurveKey ? m_links.defaultCurveKey() : QString();
    if (key.isEmpty()) {
        key = QString::fromLatin1(labels::kDefaultReferenceCurve);
    }
    m_model.setSelectedCurve(key);
    rebuildPicker();
    // Curves first, then the entries: a reload of the curves may overlap, the later one stands.
    auto curves = m_links.fetchCurves ? m_links.fetchCurves()
                                      : QtFuture::makeReadyFuture(QList<labels::CustomReferenceCurve>{});
    // The picker was filled before these curves were known, so it is filled again once the model
    // has them. Without a fetchCurves link the list is empty and the path stays the same.
    deliverTo(this, curves, [this, entries](QList<labels::CustomReferenceCurve> loaded) {
        m_model.setCustomCurves(std::move(loaded));
        rebuildPicker();
        // Waiting for the entries in here means the model already has the custom curves when the
        // first ranking is shown, so a default that names one of them can be found.
        deliverTo(this, entries, [this](std::optional<std::vector<ComparisonEntry>> ready) {
            if (ready) {
                showEntries(std::move(*ready));
            }
        });
    });
}

void ComparisonSheet::showEntries(std::vector<ComparisonEntry> entries)
{
    m_model.setEntries(std::move(entries));
    // Asks the model for the entries, since the parameter has been moved from by now. The page is
    // chosen before refresh(), which leaves the page alone.
    m_body->setCurrentIndex(m_model.entries().empty() ? EmptyPage : ContentPage);
    refresh();
}

// Replaces only the curves, so entries, sort order and page are left as they are. It may therefore
// run while the sheet is still loading.
void ComparisonSheet::reloadCustomCurves()
{
    if (!m_links.fetchCurves) {
        return;
    }
    deliverTo(this, m_links.fetchCurves(), [this](QList<labels::CustomReferenceCurve> loaded) {
        m_model.setCustomCurves(std::move(loaded));
        rebuildPicker();
        refresh();
    });
}

// The layout also holds a divider after each row and the closing stretch. The stretch has no
// widget, and the name prefix "row" separates the rows from the dividers.
QList<QWidget*> ComparisonSheet::rows() const
{
    QList<QWidget*> list;
    for (int i = 0; i < m_rows->count(); ++i) {
        QWidget* widget = m_rows->itemAt(i)->widget();
        if (widget && widget->objectName().startsWith(QStringLiteral("row"))) {
            list.append(widget);
        }
    }
    return list;
}

// Runs inside the mouseReleaseEvent of the clicked row. Calling refresh() here would delete that
// row through rebuildRows() while its handler is still on the stack.
void ComparisonSheet::clickRow(int entry)
{
    // Only the backgrounds and the chart change: the row being clicked stays in place.
    m_model.toggleHighlight(entry);
    const QColor accent = ui::schemeFor(this)->accent;
    // Visits each row and not just the clicked one, because the row that held the highlight before
    // must lose it.
    for (QWidget* row : rows()) {
        const int shown = row->property("entry").toInt();
        // The cast relies on rebuildRows() giving the "row" names to ComparisonRow objects. The
        // class has no Q_OBJECT macro, so qobject_cast is not available for it.
        static_cast<ComparisonRow*>(row)->setHighlighted(m_model.highlighted() == shown, accent);
    }
    m_chart->update();
}

// The sort button lies outside the list, so rebuilding the rows from its click does not delete the
// sender.
void ComparisonSheet::toggleSort()
{
    m_model.setSortAscending(!m_model.sortAscending());
    refresh();
}

// Fills the picker from the model and passes the selected key along, so the user's choice is kept
// when the curves are reloaded.
void ComparisonSheet::rebuildPicker()
{
    fillCurvePicker(m_picker, m_model.customCurves(), m_model.selectedCurveKey());
}

// Brings the note, the sort button, the rows and the chart in line with the model. It deletes and
// recreates the rows, so pointers taken from rows() are invalid afterwards.
void ComparisonSheet::refresh()
{
    const int count = static_cast<int>(m_model.entries().size());
    const QString note = chartLimitNote(count, m_texts.pluralNoun);
    m_note->setText(note);
    m_noteRow->setVisible(!note.isEmpty());
    const QString chevron = m_model.sortAscending() ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
    // The property keeps the symbol's name readable on the button, as the label holds just the
    // glyph.
    m_sort->setProperty("chevron", chevron);
    m_chevron->setText(ui::symbols::glyph(chevron));
    // QToolButton's size hint is worked out from its own text and icon and ignores a layout placed
    // inside it. The size is therefore taken from the layout, after the glyph has been set.
    m_sort->setFixedSize(m_sort->layout()->sizeHint());
    rebuildRows();
    m_chart->update();
}

// Rows are named and tagged by their index in entries(), not by their place in the list. An entry
// thus keeps the name "row2" however the list is sorted, and clickRow() needs no mapping.
void ComparisonSheet::rebuildRows()
{
    while (m_rows->count() > 1) {  // the stretch stays last
        // takeAt hands over the item, and deleting a layout item does not delete its widget, so
        // both are deleted here. The widgets go at once, not on the next turn of the event loop.
        QLayoutItem* item = m_rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    const auto scheme = ui::schemeFor(this);
    const auto& palette = ui::theme::chartPalette();
    int at = 0;
    for (int entry : m_model.order()) {
        const ComparisonEntry& shown = m_model.entries()[static_cast<size_t>(entry)];
        // The index is captured by value, so the callback stays valid after the loop has ended.
        auto* row = new ComparisonRow([this, entry] { clickRow(entry); }, m_rowsHolder);
        row->setObjectName(QStringLiteral("row%1").arg(entry));
        row->setProperty("entry", entry);
        row->setHighlighted(m_model.highlighted() == entry, scheme->accent);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 12, 8);
        line->setSpacing(8);
        // No position means the entry is outside the chart; it still gets a swatch, a clear one.
        // For the colours to match the lines, the position must count as the loop in
        // ComparisonChartView::paintEvent does.
        const std::optional<int> position = m_model.chartPosition(entry);
        line->addWidget(new Swatch(position ? std::optional(palette[static_cast<size_t>(*position) % palette.size()])
                                            : std::nullopt,
                                   row));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // A track's title and artist, a label's name: shown as written, never read as markup.
        auto* title = new ui::ThemedText(shown.title, ui::theme::fontCallout(), &ui::theme::Scheme::textPrimary, row);
        title->setObjectName(QStringLiteral("title"));
        texts->addWidget(title);
        if (!shown.subtitle.isEmpty()) {
            auto* subtitle =
                new ui::ThemedText(shown.subtitle, ui::theme::font11(), &ui::theme::Scheme::textSecondary, row);
            subtitle->setObjectName(QStringLiteral("subtitle"));
            texts->addWidget(subtitle);
        }
        line->addLayout(texts, 1);
        // An entry without a deviation gets no figure at all, rather than a zero that would read
        // as a perfect match.
        if (const std::optional<double> deviation = m_model.deviation(entry)) {
            auto* figure = new QLabel(deviationText(*deviation), row);
            figure->setObjectName(QStringLiteral("figure"));
            figure->setFont(monoFigureFont());
            switch (deviationTone(*deviation)) {
                case DeviationTone::Close:
                    tintLabel(figure, ui::theme::colorGreen());
                    break;
                case DeviationTone::Neutral:
                    tintLabel(figure, scheme->textPrimary);
                    break;
                case DeviationTone::Far:
                    tintLabel(figure, ui::theme::colorOrange());
                    break;
            }
            line->addWidget(figure);
        }
        // Each entry takes two places, row then divider, all inserted before the stretch. Two
        // entries give row 0, divider 1, row 2, divider 3 and the stretch at 4.
        m_rows->insertWidget(at++, row);
        auto* rule = sheetDivider(m_rowsHolder);
        m_rows->insertWidget(at++, rule);
    }
}

}  // namespace quelto::curves
