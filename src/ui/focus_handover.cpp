/*
 * Keeps the keyboard focus in a chosen place when widgets go away or rows of buttons are rebuilt.
 * The free functions move the focus or find a target for it. RowFocus spans a rebuild: its
 * constructor, run while the old buttons exist, notes the focused one by key and parks the focus
 * on the holder; handOn(), given the new entries, moves it on. Keys, not pointers, are compared
 * between the two steps, so the buttons may have been replaced.
 */
#include "ui/focus_handover.h"

#include <QWidget>

namespace quelto::ui {

// To be called before the parts are hidden or deleted, while the focus is still in one of them; a
// focus elsewhere is left alone.
void passFocusFrom(std::initializer_list<const QWidget*> leaving, QWidget* next)
{
    if (next == nullptr) {
        return;
    }
    // The window's focus widget, whether or not the window is the active one.
    const QWidget* focus = next->window()->focusWidget();
    if (focus == nullptr) {
        return;
    }
    for (const QWidget* part : leaving) {
        if (part != nullptr && (part == focus || part->isAncestorOf(focus))) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

QWidget* firstShown(std::initializer_list<QWidget*> candidates)
{
    for (QWidget* candidate : candidates) {
        // Visibility is judged only up to the window, so this also works while the window itself
        // is not shown yet.
        if (candidate != nullptr && candidate->isVisibleTo(candidate->window()) &&
            candidate->isEnabled()) {
            return candidate;
        }
    }
    return nullptr;
}

QWidget* nextFocusableAfter(const QWidget* part)
{
    if (part == nullptr) {
        return nullptr;
    }
    const QWidget* window = part->window();
    for (QWidget* w = part->nextInFocusChain(); w != nullptr && w != part; w = w->nextInFocusChain()) {
        if (w == window) {
            return nullptr;  // the chain went round
        }
        // Descendants of `part` do not count as coming after it. A widget with a focus proxy would
        // pass the focus to another widget, which these checks have not looked at.
        if (!part->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled() &&
            w->isVisibleTo(window) && w->focusProxy() == nullptr) {
            return w;
        }
    }
    return nullptr;
}

QWidget* lastFocusIn(QWidget* area)
{
    if (area == nullptr) {
        return nullptr;
    }
    const QWidget* window = area->window();
    const auto takesKeys = [window](const QWidget* w) {
        return (w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled() && w->isVisibleTo(window);
    };
    // A widget keeps the child that had the focus last, after the focus left for elsewhere.
    if (QWidget* last = area->focusWidget(); last != nullptr && last != area && takesKeys(last)) {
        return last;
    }
    // With no such child, the first suitable descendant in tab order is taken.
    for (QWidget* w = area->nextInFocusChain(); w != nullptr && w != area; w = w->nextInFocusChain()) {
        if (area->isAncestorOf(w) && takesKeys(w) && w->focusProxy() == nullptr) {
            return w;
        }
    }
    return nullptr;
}

RowFocus::RowFocus(QWidget* holder, const QList<RowEntry>& entries) : m_holder(holder)
{
    if (holder == nullptr) {
        return;
    }
    const QWidget* focus = holder->window()->focusWidget();
    if (focus == nullptr) {
        return;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const RowEntry& entry = entries[i];
        const bool onRemove = entry.remove != nullptr && entry.remove == focus;
        if (!onRemove && (entry.body == nullptr || entry.body != focus)) {
            continue;
        }
        Held held{entry.key, onRemove, {}, {}};
        // Both lists run from the nearest row outwards: with the focus on c in a, b, c, d, e they
        // become d, e and b, a.
        for (qsizetype after = i + 1; after < entries.size(); ++after) {
            held.keysAfter << entries[after].key;
        }
        for (qsizetype before = i - 1; before >= 0; --before) {
            held.keysBefore << entries[before].key;
        }
        m_held = std::move(held);
        // Hidden or deleted, the old button would hand the focus along the focus chain.
        holder->setFocus(Qt::OtherFocusReason);
        return;
    }
}

void RowFocus::handOn(const QList<RowEntry>& entries, QWidget* successor) const
{
    // Only a focus still waiting where it was left: whatever took it meanwhile keeps it.
    if (!m_held || m_holder == nullptr || m_holder->window()->focusWidget() != m_holder) {
        return;
    }
    const QWidget* window = m_holder->window();
    const auto button = [&](const QString& key) -> QWidget* {
        for (const RowEntry& entry : entries) {
            // Among the rows, a focus that was on a remove button goes only to remove buttons, and
            // one on a body only to bodies.
            QWidget* part = m_held->onRemove ? entry.remove : entry.body;
            if (entry.key == key && part != nullptr && part->isVisibleTo(window) &&
                part->isEnabled()) {
                return part;
            }
        }
        return nullptr;
    };
    // The same row comes first, then the rows after it, then those before: if c and d are gone, e
    // is taken ahead of b.
    QWidget* next = button(m_held->key);
    for (const QStringList* keys : {&m_held->keysAfter, &m_held->keysBefore}) {
        for (auto key = keys->cbegin(); next == nullptr && key != keys->cend(); ++key) {
            next = button(*key);
        }
    }
    if (next == nullptr) {
        next = successor;
    }
    // Without a usable row or a successor the focus stays on the holder.
    if (next != nullptr) {
        next->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace quelto::ui
