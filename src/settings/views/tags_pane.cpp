/*
 * Shows the library's tags in a list and deletes one after a confirmation. Data comes in through
 * the functions in TagsPaneLinks: reload() fetches the tags and hands them to TagListView, which
 * paints names and counts itself but keeps a real button for each row. A click travels back as a
 * row number to confirmDelete(), which turns it into a tag id before asking. The deletion does not
 * touch the list directly; the rows change when the observer calls reload() again. Painted text
 * and buttons line up because both take their positions from rowTop() and deleteRect().
 */
#include "settings/views/tags_pane.h"

#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>

#include "ui/painting.h"
#include "ui/theme_environment.h"
#include "ui/views/confirmation_alert.h"

namespace quelto::settings::views {

namespace theme = ui::theme;

QString trackCountPhrase(qint64 count)
{
    return count == 1 ? QStringLiteral("1 track") : QStringLiteral("%1 tracks").arg(count);
}

TagListView::TagListView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Buttons belong to positions, not tags: existing ones are reused, and only the difference is
// added or removed at the end. Afterwards m_deletes has one button for each entry, which the
// signal and the painting rely on.
void TagListView::setEntries(std::vector<TagListEntry> entries)
{
    m_entries = std::move(entries);
    const int rows = static_cast<int>(m_entries.size());
    // One button a row, in row order, so Tab walks them top to bottom.
    while (m_deletes.size() > rows) {
        QWidget* gone = m_deletes.takeLast();
        if (gone->hasFocus()) {
            // Deleted with the keyboard on it (the last tag was deleted from it), it would leave
            // the keyboard nowhere: the row above takes it, else the next control of the window.
            if (!m_deletes.isEmpty()) {
                m_deletes.last()->setFocus(Qt::OtherFocusReason);
            } else {
                gone->hide();  // Qt hands the focus on along the focus chain
            }
        }
        // Deleted at once, not later, so this must not run from inside the clicked() signal of a
        // button being removed.
        delete gone;
    }
    while (m_deletes.size() < rows) {
        auto* button = new PlainButton(QStringLiteral("Delete"), theme::font12(), &theme::Scheme::error, this);
        button->setAccessibleName(QStringLiteral("Delete"));
        // The row is looked up when the click comes, so the button does not need to store its own
        // number.
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { Q_EMIT deleteClicked(static_cast<int>(m_deletes.indexOf(button))); });
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        button->show();
        m_deletes.append(button);
    }
    for (int row = 0; row < rows; ++row) {
        // Set again for all rows, because a reused button may now stand beside another tag. Every
        // button is called "Delete", so the description is what tells a screen reader which tag it
        // means.
        m_deletes[row]->setAccessibleDescription(m_entries[static_cast<size_t>(row)].name);
    }
    // One pixel of rule between rows: three rows take 3 * 56 + 2 = 170. Without the case for zero,
    // an empty list would come out at -1.
    setFixedHeight(rows == 0 ? 0 : rows * kRowHeight + (rows - 1));
    // Needed even when the size stays the same, since new buttons have no position yet.
    placeButtons();
    updateGeometry();
    update();
}

QSize TagListView::sizeHint() const { return {300, height()}; }

// All buttons share one title and font, so the first one's size serves every row; an empty list
// measures the same text instead. In a list 400 wide, a 40 × 16 button of row 1 sits at x = 400 -
// 16 - 40 = 344 and y = 57 + 20 = 77. The row is not checked against the list.
QRect TagListView::deleteRect(int row) const
{
    const QSize size = m_deletes.isEmpty() ? QSize(ui::painting::textWidth(theme::font12(), QStringLiteral("Delete")),
                                                   QFontMetrics(theme::font12()).height())
                                           : m_deletes.front()->sizeHint();
    return {this->width() - 16 - size.width(), rowTop(row) + (kRowHeight - size.height()) / 2, size.width(),
            size.height()};
}

void TagListView::placeButtons()
{
    for (int row = 0; row < m_deletes.size(); ++row) {
        m_deletes[row]->setGeometry(deleteRect(row));
    }
}

void TagListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the buttons, so they have to be moved by hand to follow the right edge.
    placeButtons();
}

// Rows repeat every 57 pixels, the rule counting with the row above it: y = 56 still gives row 0
// and y = 57 gives row 1. Below the last row the result is -1.
int TagListView::rowAt(int y) const
{
    const int row = y / (kRowHeight + 1);
    return row >= 0 && row < static_cast<int>(m_entries.size()) ? row : -1;
}

void TagListView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const theme::Scheme& s = *ui::schemeFor(this);
    const QFont& nameFont = theme::font13();
    const QFont& countFont = theme::font11();
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics countMetrics(countFont);
    const int textHeight = nameMetrics.height() + 2 + countMetrics.height();
    const int first = std::max(0, rowAt(event->rect().top()));
    const int size = static_cast<int>(m_entries.size());
    const QColor rule = theme::withOpacity(s.borderDefault, 0.6);
    for (int row = first; row < size; ++row) {
        const int top = rowTop(row);
        if (top > event->rect().bottom()) {
            break;
        }
        if (row > 0) {
            painter.fillRect(QRect(0, top - 1, width(), 1), rule);
        }
        const TagListEntry& entry = m_entries[static_cast<size_t>(row)];
        // Centres the two lines as one block: with heights of 16 and 14 the block is 32, so it
        // starts 12 below the top of the row.
        const int textTop = top + (kRowHeight - textHeight) / 2;
        // Leaves 16 at the left edge and 16 before the button, so a long name is cut before it
        // reaches "Delete".
        const int textWidth = deleteRect(row).left() - 16 - 16;
        painter.setFont(nameFont);
        painter.setPen(s.textPrimary);
        painter.drawText(QRect(16, textTop, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(entry.name, Qt::ElideRight, textWidth));
        painter.setFont(countFont);
        painter.setPen(s.textTertiary);
        painter.drawText(QRect(16, textTop + nameMetrics.height() + 2, textWidth, countMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, trackCountPhrase(entry.trackCount));
    }
}

TagsPane::TagsPane(TagsPaneLinks links, QWidget* parent) : SettingsPage(parent), m_links(std::move(links))
{
    auto* section = new SettingsSection(
        QStringLiteral("Tags"),
        QStringLiteral("Delete removes the tag from every track that has it. Your audio files are not changed."));
    m_empty = new ThemedLabel(QStringLiteral("No tags yet. Add a tag on a track in the Inspector."),
                              theme::font13(), &theme::Scheme::textSecondary);
    m_empty->setContentsMargins(16, 16, 16, 16);
    m_empty->setWordWrap(true);
    section->addContent(m_empty);
    m_list = new TagListView;
    section->addContent(m_list);
    addSection(section);
    connect(m_list, &TagListView::deleteClicked, this, &TagsPane::confirmDelete);
    if (m_links.observe) {
        // Passing the pane as context ties the subscription to its lifetime, which the captured
        // this depends on.
        m_links.observe(this, [this] { reload(); });
    }
    reload();
}

void TagsPane::reload()
{
    std::vector<TagListEntry> entries = m_links.tags ? m_links.tags() : std::vector<TagListEntry>{};
    // Exactly one of the message and the list is shown. Both checks must come before the entries
    // are moved into the list.
    m_empty->setVisible(entries.empty());
    m_list->setVisible(!entries.empty());
    m_list->setEntries(std::move(entries));
}

void TagsPane::confirmDelete(int row)
{
    // One question at a time: m_confirm is a QPointer, so it becomes null by itself once the box
    // is destroyed and the next click works again.
    if (m_confirm || row < 0 || row >= static_cast<int>(m_list->entries().size())) {
        return;
    }
    // A copy, because a reload while the question is open replaces the entries and may shift the
    // rows. The callback likewise holds the id and the function by value, not the row or the pane.
    const TagListEntry tag = m_list->entries()[static_cast<size_t>(row)];
    // The deletion belongs to the library model and runs on when the pane goes.
    m_confirm = ui::openConfirmation(
        window(),
        {QStringLiteral("Delete %1?").arg(tag.name),
         QStringLiteral("This removes it from %1. Your audio files are not changed.")
             .arg(trackCountPhrase(tag.trackCount)),
         QStringLiteral("Delete"), QStringLiteral("Cancel"), QMessageBox::Warning, tag.name},
        [deleteTag = m_links.deleteTag, id = tag.id] {
            // Calling an empty std::function would throw.
            if (deleteTag) {
                deleteTag(id);
            }
        });
}

}  // namespace quelto::settings::views
