/*
 * Shows a sidebar row for each pane entry beside a detail area that holds one pane at a time. A
 * click on a row stores its id in the preferences, and rebuildPane reads that id back to mark the
 * row and to have the factory make the pane. The stored id is therefore the selection, while
 * m_shownPane records which pane was really built. Hiding the view marks the pane as stale, and
 * the next showing replaces it.
 */
#include "settings/views/settings_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/preferences.h"
#include "settings/keys.h"
#include "settings/views/settings_widgets.h"
#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/theme_environment.h"

namespace quelto::settings::views {

namespace theme = ui::theme;

namespace {

// The sidebar's column on bgSurface.
class SidebarColumn final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ui::schemeFor(this)->bgSurface);
    }
};

}  // namespace

// Searches the table instead of checking a range, because the ids have gaps: 7 is returned as 7,
// while 4 names no entry and gives 0.
int shownPaneId(int storedTab)
{
    for (const SettingsPaneEntry& entry : kSettingsPanes) {
        if (entry.id == storedTab) {
            return storedTab;
        }
    }
    return 0;
}

SettingsSidebarRow::SettingsSidebarRow(int paneId, const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_paneId(paneId)
{
    setText(title);
    setFont(theme::font13());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The row can be reached with Tab, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    ui::addPointingHandCursor(this);
}

void SettingsSidebarRow::setSelectedRow(bool selected)
{
    if (m_selected != selected) {
        m_selected = selected;
        update();
    }
}

QSize SettingsSidebarRow::sizeHint() const
{
    // The 16 is the 8-pixel inset that paintEvent leaves on each side of the text; change both
    // together.
    return {ui::painting::textWidth(font(), text()) + 16, QFontMetrics(font()).height() + 12};
}

void SettingsSidebarRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const theme::Scheme& s = *ui::schemeFor(this);
    if (m_selected) {
        ui::painting::roundedBox(painter, QRectF(rect()), 6, s.accentMuted, std::nullopt);
    }
    painter.setFont(font());
    painter.setPen(m_selected ? s.textPrimary : s.textSecondary);
    painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     text());
}

SettingsView::SettingsView(Preferences& preferences, PaneFactory panes, QWidget* parent)
    : QWidget(parent), m_preferences(preferences), m_factory(std::move(panes))
{
    setFixedSize(kWidth, kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* sidebar = new QScrollArea(this);
    sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    sidebar->setFixedWidth(kSidebarWidth);
    sidebar->setFrameShape(QFrame::NoFrame);
    sidebar->setWidgetResizable(true);
    sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new SidebarColumn;
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(2);
    for (const SettingsPaneEntry& entry : kSettingsPanes) {
        auto* row = new SettingsSidebarRow(entry.id, QString::fromUtf16(entry.title), column);
        connect(row, &QAbstractButton::clicked, this, [this, id = entry.id] { selectRow(id); });
        rows->addWidget(row);
        m_rows.append(row);
    }
    rows->addStretch(1);
    sidebar->setWidget(column);
    layout->addWidget(sidebar);
    layout->addWidget(new VerticalRule(this));
    m_detail = new QWidget(this);
    m_detail->setObjectName(QStringLiteral("settingsDetail"));
    auto* detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_detail, 1);
    // Comes last, since it needs the rows and the detail layout. It also clears m_stale, so the
    // first showing does not build the pane a second time.
    rebuildPane();
}

int SettingsView::storedTab() const
{
    const std::optional<qint64> stored = m_preferences.intValue(kSelectedTab.toString());
    if (!stored || *stored < std::numeric_limits<int>::min() || *stored > std::numeric_limits<int>::max()) {
        // A number outside int becomes -1, which is no pane's id, so no row is marked and General
        // is shown. A plain cast could wrap to a real id: 4294967301 would turn into 5.
        return stored ? -1 : kSelectedTabDefault;
    }
    return static_cast<int>(*stored);
}

void SettingsView::selectRow(int paneId)
{
    const int before = storedTab();
    m_preferences.setValue(kSelectedTab.toString(), paneId);
    // Both tests are needed. With 4 stored, General is on show but unmarked, and a click on it
    // must still mark its row. If the preference was changed elsewhere, the stored id may already
    // equal the clicked one while another pane is on show. A click on the row already shown and
    // stored keeps the pane and its state.
    if (before != paneId || m_shownPane != paneId) {
        rebuildPane();
    }
}

void SettingsView::rebuildPane()
{
    const int stored = storedTab();
    for (SettingsSidebarRow* row : std::as_const(m_rows)) {
        // Compares with the stored id, not the shown one, so an unknown id marks no row.
        row->setSelectedRow(row->paneId() == stored);
    }
    if (m_pane) {
        // Panes that save on hide (the Playback ranges) save before they go.
        m_pane->hide();
        // Deferred, so that calls still running in the old pane can finish. Leaving the layout at
        // once makes room for the new pane.
        m_pane->deleteLater();
        m_detail->layout()->removeWidget(m_pane);
    }
    m_shownPane = shownPaneId(stored);
    QWidget* pane = m_factory ? m_factory(m_shownPane) : nullptr;
    if (!pane) {
        // Finds an entry in every case, because shownPaneId returns a listed id or 0. The entry
        // with id 0 must stay in the table, or the dereference below fails.
        const auto entry = std::find_if(kSettingsPanes.begin(), kSettingsPanes.end(),
                                        [id = m_shownPane](const auto& e) { return e.id == id; });
        pane = placeholderPane(QString::fromUtf16(entry->title),
                               QStringLiteral("This pane is not available yet."));
    }
    // Hands the pane over to m_detail. setParent also hides a widget, hence the explicit show()
    // below.
    pane->setParent(m_detail);
    m_detail->layout()->addWidget(pane);
    pane->show();
    m_pane = pane;
    m_stale = false;
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_stale) {
        rebuildPane();
    }
}

void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Reopening the window shows a fresh pane.
    if (!isVisible()) {
        m_stale = true;
    }
}

void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeFor(this)->bgCanvas);
}

}  // namespace quelto::settings::views
