/*
 * Draws and drives a search field and a button that shows the chosen playlist scope, and fills the
 * menu of scopes. Both widgets look their colours up from the current scheme when they paint,
 * while the search field's inner editor holds a palette that has to be renewed on a palette
 * change. The button's size hint, text area and painting share the same paddings and rounded
 * symbol widths, so a change to one has to be made in the others. The menu reports choices through
 * the callbacks in its content, and its check marks are right only as of the last fill.
 */
#include "library/views/library_toolbar_controls.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>

#include "library/filter_texts.h"
#include "ui/accessibility.h"
#include "ui/filter_submenu.h"
#include "ui/menu_mark_style.h"
#include "ui/painting.h"
#include "ui/text_elide.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/tool_tip_text.h"
#include "ui/menu_names.h"

namespace quelto::library {

namespace {

constexpr qreal kSearchRadius = 6;
constexpr qreal kScopeRadius = 8;
constexpr int kSymbolBox = 16;
constexpr int kScopePadH = 12;
constexpr int kScopePadV = 8;
constexpr int kScopeSpacing = 6;

// One symbol in textTertiary, drawn at the size that goes with font13.
class SymbolMark final : public QWidget {
public:
    SymbolMark(QString name, QWidget* parent) : QWidget(parent), m_name(std::move(name))
    {
        setFixedSize(kSymbolBox, kSymbolBox);
        // The symbol is decoration, so screen readers skip it and meet the edit field itself.
        ui::hideFromAccessibility(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::symbols::draw(painter, rect(), m_name, ui::schemeFor(this)->textTertiary,
                          ui::symbols::pixelSizeFor(ui::theme::font13()));
    }

private:
    QString m_name;
};

// The plain clear button: "xmark.circle.fill" in textTertiary, no bezel.
class ClearButton final : public QAbstractButton {
public:
    explicit ClearButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(kSymbolBox, kSymbolBox);
        // Without focus of its own, a click on the button leaves the caret in the search field.
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Clear"));
        ui::addPointingHandCursor(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::symbols::draw(painter, rect(), u"xmark.circle.fill", ui::schemeFor(this)->textTertiary,
                          ui::symbols::pixelSizeFor(ui::theme::font13()));
    }
};

}  // namespace

LibrarySearchBox::LibrarySearchBox(const QString& placeholder, QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_clear(new ClearButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(new SymbolMark(QStringLiteral("magnifyingglass"), this));
    m_edit->setFrame(false);
    m_edit->setFont(ui::theme::font13());
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    row->addWidget(m_edit, 1);
    row->addWidget(m_clear);
    // The field starts empty and textChanged comes only with a change, so the first hidden state
    // has to be set here.
    m_clear->hide();
    // Goes through setText() with signals on, so listeners of textChanged hear of the clearing and
    // the button hides itself by the connection below. Listeners of textEdited would not hear it.
    connect(m_clear, &QAbstractButton::clicked, m_edit, [this] { m_edit->setText(QString()); });
    connect(m_edit, &QLineEdit::textChanged, m_clear,
            [this](const QString& text) { m_clear->setVisible(!text.isEmpty()); });
    setMaximumWidth(kMaxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Focus given to the box lands in the editor, so callers need not reach for the inner widget.
    setFocusProxy(m_edit);
    applyColours();
}

// Sets the text without telling the listeners of the editor, for a value that comes from the
// program rather than from typing.
void LibrarySearchBox::setTextQuietly(const QString& text)
{
    {
        const QSignalBlocker quiet(m_edit);
        m_edit->setText(text);
    }
    // The blocker also silences the connection that shows and hides the clear button, so its
    // visibility is set by hand.
    m_clear->setVisible(!text.isEmpty());
}

// Run once at construction and again on each palette change. Setting the editor's palette sends
// the change event to the editor, not to this box, so changeEvent() does not call itself in a
// loop.
void LibrarySearchBox::applyColours()
{
    const ui::theme::Scheme& s = *ui::schemeFor(this);
    QPalette p = m_edit->palette();
    // A transparent base lets the rounded box painted by the parent show through the editor.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, s.textPrimary);
    p.setColor(QPalette::PlaceholderText, s.textTertiary);
    m_edit->setPalette(p);
}

void LibrarySearchBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        applyColours();
    }
    QWidget::changeEvent(event);
}

void LibrarySearchBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ui::theme::Scheme& s = *ui::schemeFor(this);
    ui::painting::roundedBox(painter, rect(), kSearchRadius, s.bgSurface2, s.borderDefault);
}

LibraryScopeButton::LibraryScopeButton(QWidget* parent) : QToolButton(parent)
{
    // A press opens the menu at once, and the button's own action is not triggered.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The button is reached by Tab but takes no focus from a click, so the ring in paintEvent()
    // appears for keyboard users.
    setFocusPolicy(Qt::TabFocus);
    ui::addPointingHandCursor(this);
}

void LibraryScopeButton::setFace(const QString& title, bool scoped)
{
    const QString text = QStringLiteral("Playlist: ") + title;
    if (text == m_text && scoped == m_scoped) {
        return;
    }
    m_text = text;
    m_scoped = scoped;
    QString shown = text;
    // Qt reads a single & in button text as a shortcut mark, so "R&B" is stored as "R&&B". m_text
    // keeps the single & because paintEvent() draws it literally.
    setText(shown.replace(u'&', QStringLiteral("&&")));
    setAccessibleName(text);
    // A cut title can be read whole by hovering.
    const bool cut = chromeWidth() + ui::painting::textWidth(ui::theme::font12(), text) > kMaxWidth;
    setToolTip(cut ? ui::plainToolTip(text) : QString());
    // The size hint depends on the text and the size policy is fixed, so without this the layout
    // would keep the old width.
    updateGeometry();
    update();
}

// The width taken by everything but the text. With a symbol of 15 and a chevron of 11 it is 12 * 2
// + 15 + 6 + 6 + 11 = 62.
int LibraryScopeButton::chromeWidth()
{
    const int symbol = qCeil(ui::symbols::pixelSizeFor(ui::theme::font12()));
    const int chevron = qCeil(ui::symbols::pixelSizeFor(ui::theme::font9Semibold()));
    return kScopePadH * 2 + symbol + kScopeSpacing + kScopeSpacing + chevron;
}

QSize LibraryScopeButton::sizeHint() const
{
    const QFont& font = ui::theme::font12();
    const int symbol = qCeil(ui::symbols::pixelSizeFor(font));
    const int width = std::min(chromeWidth() + ui::painting::textWidth(font, m_text), kMaxWidth);
    const int height = kScopePadV * 2 + std::max(QFontMetrics(font).height(), symbol);
    return {width, height};
}

// The strip between the symbol and the chevron. With a symbol of 15, a chevron of 11 and a width
// of 200 it runs from 33 to 171, which is 138 wide, or the width less chromeWidth(). A button too
// narrow for its symbols gets a width of 0, not a negative one.
QRectF LibraryScopeButton::textRect() const
{
    const qreal x = kScopePadH + qCeil(ui::symbols::pixelSizeFor(ui::theme::font12())) + kScopeSpacing;
    const int chevronBox = qCeil(ui::symbols::pixelSizeFor(ui::theme::font9Semibold()));
    const qreal textRight = width() - kScopePadH - chevronBox - kScopeSpacing;
    return QRectF(x, 0, std::max<qreal>(0, textRight - x), height());
}

QString LibraryScopeButton::shownText() const
{
    // Measured as sizeHint() measures, so a text that was given its width is never cut.
    return ui::elidedText(ui::theme::font12(), m_text, textRect().width());
}

// Paints the whole face without the base class, so the style adds no bezel or menu arrow. The box
// goes first, since it would cover the rest.
void LibraryScopeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::theme::Scheme& s = *ui::schemeFor(this);
    ui::painting::roundedBox(painter, rect(), kScopeRadius, s.bgSurface,
                             m_scoped ? s.borderStrong : s.borderDefault);
    const QFont& font = ui::theme::font12();
    const double symbolSize = ui::symbols::pixelSizeFor(font);
    const double chevronSize = ui::symbols::pixelSizeFor(ui::theme::font9Semibold());
    const qreal mid = height() / 2.0;
    ui::symbols::draw(painter, QRectF(kScopePadH, mid - symbolSize / 2, symbolSize, symbolSize),
                      u"music.note.list", m_scoped ? s.accent : s.textTertiary, symbolSize);
    const int chevronBox = qCeil(chevronSize);
    painter.setFont(font);
    painter.setPen(m_scoped ? s.textPrimary : s.textSecondary);
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     shownText());
    ui::symbols::draw(painter,
                      QRectF(width() - kScopePadH - chevronBox, mid - chevronSize / 2, chevronBox,
                             chevronSize),
                      u"chevron.down", s.textTertiary, chevronSize);
    if (hasFocus()) {
        QPen focus(s.accent);
        focus.setWidthF(1.5);
        painter.setPen(focus);
        painter.setBrush(Qt::NoBrush);
        // The 1.5-wide pen reaches 0.75 to either side of its path, so an inset of 1 keeps the
        // ring inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kScopeRadius, kScopeRadius);
    }
}

void fillScopeMenu(QMenu* menu, const ScopeMenuContent& content)
{
    // Emptied first, so the same menu can be filled again without doubling its entries.
    ui::clearFilterMenu(menu);
    menu->setToolTipsVisible(true);
    const auto scopeEntry = [&](const QString& title, const PlaylistSelection& scope) {
        QAction* action = menu->addAction(QString());
        ui::setMenuEntryName(action, menu->font(), title);
        action->setCheckable(true);
        action->setChecked(content.current == scope);
        if (content.choose) {
            // The callback and the scope are captured by value, because `content` is only a
            // reference and may be gone when the entry is chosen. The actions below do the same.
            QObject::connect(action, &QAction::triggered, menu,
                             [choose = content.choose, scope] { choose(scope); });
        }
    };
    scopeEntry(texts::kScopeAllTracks, PlaylistSelection::allTracks());
    // No count leaves the entry out, a count of 0 shows the bare name, and a count of 7 adds "(7)"
    // to it.
    if (content.deletedCount) {
        scopeEntry(*content.deletedCount > 0
                       ? QStringLiteral("%1 (%2)").arg(texts::kScopeRecentlyDeleted,
                                                       QString::number(*content.deletedCount))
                       : texts::kScopeRecentlyDeleted,
                   PlaylistSelection::recentlyDeleted());
    }
    if (!content.playlists.empty()) {
        menu->addSeparator();
    }
    for (const auto& [id, name] : content.playlists) {
        scopeEntry(name, PlaylistSelection::userPlaylist(id));
    }
    menu->addSeparator();
    if (content.createPlaylist) {
        QObject::connect(menu->addAction(QStringLiteral("Create New Playlist\u2026")),
                         &QAction::triggered, menu, [create = content.createPlaylist] { create(); });
    }
    // Renaming and deleting need one playlist to act on, so for the other scopes the menu ends
    // here.
    if (!content.current.isUserPlaylist()) {
        return;
    }
    const QString id = content.current.playlistId();
    // Stays empty when the current id is not among the listed playlists, and the rename callback
    // then receives an empty name.
    QString name;
    for (const auto& playlist : content.playlists) {
        if (playlist.first == id) {
            name = playlist.second;
        }
    }
    if (content.renamePlaylist) {
        QObject::connect(menu->addAction(QStringLiteral("Rename Playlist\u2026")),
                         &QAction::triggered, menu,
                         [rename = content.renamePlaylist, id, name] { rename(id, name); });
    }
    if (content.deletePlaylist) {
        QAction* deleteEntry = menu->addAction(QStringLiteral("Delete Playlist\u2026"));
        ui::markDestructive(deleteEntry);
        QObject::connect(deleteEntry, &QAction::triggered, menu,
                         [remove = content.deletePlaylist, id] { remove(id); });
    }
}

}  // namespace quelto::library
