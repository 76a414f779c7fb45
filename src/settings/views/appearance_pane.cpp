/*
 * Shows two lists of painted option rows, one for the colour scheme and one for the inspector
 * width, and keeps one mark per list in step with the stored choice. A click only hands the choice
 * to the theme manager or the preferences; the row does not mark itself. Their change signals lead
 * to syncMarks, which reads both current values again and sets every row's mark, so a change made
 * elsewhere shows here too.
 */
#include "settings/views/appearance_pane.h"

#include <QPainter>
#include <QVBoxLayout>

#include "platform/preferences.h"
#include "ui/inspector_width.h"
#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/theme_environment.h"
#include "ui/theme_manager.h"

namespace quelto::settings::views {

namespace theme = ui::theme;

AppearanceOption::AppearanceOption(const QString& title, std::optional<QColor> swatch, QWidget* parent)
    : QAbstractButton(parent), m_swatch(swatch)
{
    setText(title);
    setFont(theme::font13());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tab reaches the row, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    ui::addPointingHandCursor(this);
}

void AppearanceOption::setSelectedOption(bool selected)
{
    if (m_selected != selected) {
        m_selected = selected;
        // The mark is only painted, so assistive tools learn of it through this description.
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        update();
    }
}

QSize AppearanceOption::sizeHint() const
{
    const int titleWidth = ui::painting::textWidth(font(), text());
    // Must agree with paintEvent: 12 of padding on each side, 19 for the swatch (9 wide, 10 gap),
    // the title, a gap of 16 and the ring of 16. A 100 wide title with a swatch needs 24 + 19 +
    // 100 + 32 = 175. The ring also sets the least height, 16 + 24 = 40.
    return {24 + (m_swatch ? 19 : 0) + titleWidth + 16 + 16, std::max(16, QFontMetrics(font()).height()) + 24};
}

void AppearanceOption::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const theme::Scheme& s = *ui::schemeFor(this);
    if (m_selected) {
        ui::painting::roundedBox(painter, QRectF(rect()), 6, s.bgSurface2, std::nullopt);
    }
    const QRectF inner = QRectF(rect()).adjusted(12, 12, -12, -12);
    qreal x = inner.left();
    if (m_swatch) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_swatch);
        painter.drawEllipse(QRectF(x, inner.center().y() - 4.5, 9, 9));
        x += 19;
    }
    painter.setFont(font());
    painter.setPen(m_selected ? s.textPrimary : s.textSecondary);
    // The title may run up to the ring's left edge. In a row 175 wide that is 163 - 16 - 31 = 116,
    // the 100 of the title plus the gap.
    painter.drawText(QRectF(x, inner.top(), inner.right() - 16 - x, inner.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    const QRectF ring(inner.right() - 16, inner.center().y() - 8, 16, 16);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_selected ? s.accent : s.borderStrong, 1));
    // Half a unit inwards, so that the pen of width 1 stays inside the 16 by 16 square.
    painter.drawEllipse(ring.adjusted(0.5, 0.5, -0.5, -0.5));
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.accent);
        painter.drawEllipse(QRectF(ring.center().x() - 4, ring.center().y() - 4, 8, 8));
    }
}

AppearancePane::AppearancePane(Preferences& preferences, ui::ThemeManager& themes, QWidget* parent)
    : SettingsPage(parent), m_preferences(preferences), m_themes(themes)
{
    auto* themeSection = new SettingsSection(QStringLiteral("Theme"), std::nullopt);
    for (const theme::Scheme& scheme : theme::all()) {
        auto* row = new AppearanceOption(scheme.displayName, scheme.accent);
        // syncMarks finds the row of the current scheme by this id.
        row->setProperty("schemeId", scheme.id);
        connect(row, &QAbstractButton::clicked, this, [this, id = scheme.id] { m_themes.setTheme(id); });
        themeSection->addContent(row);
        m_themeRows.append(row);
    }
    addSection(themeSection);

    auto* widthSection = new SettingsSection(QStringLiteral("Inspector Width"), std::nullopt);
    for (ui::InspectorWidth width : ui::allInspectorWidths()) {
        auto* row = new AppearanceOption(ui::displayLabel(width), std::nullopt);
        connect(row, &QAbstractButton::clicked, this,
                [this, width] { ui::storeInspectorWidth(m_preferences, width); });
        widthSection->addContent(row);
        m_widthRows.append(row);
    }
    addSection(widthSection);

    connect(&m_themes, &ui::ThemeManager::currentChanged, this, &AppearancePane::syncMarks);
    connect(&m_preferences, &Preferences::changed, this, [this](const QString& key) {
        // Other preferences change through the same signal and do not touch the marks.
        if (key == QLatin1String(ui::kInspectorWidthKey)) {
            syncMarks();
        }
    });
    // No signal has come yet, so the first marks are set here, after both lists are filled.
    syncMarks();
}

void AppearancePane::syncMarks()
{
    const QString current = m_themes.current().id;
    for (AppearanceOption* row : std::as_const(m_themeRows)) {
        row->setSelectedOption(row->property("schemeId").toString() == current);
    }
    const ui::InspectorWidth width = ui::readInspectorWidth(m_preferences);
    // Rows and widths are matched by index, so m_widthRows must keep the order of
    // allInspectorWidths().
    for (int i = 0; i < m_widthRows.size(); ++i) {
        m_widthRows[i]->setSelectedOption(ui::allInspectorWidths()[i] == width);
    }
    update();
}

}  // namespace quelto::settings::views
