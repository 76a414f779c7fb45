#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QScrollArea>
#include <QStringList>

class QAbstractButton;

namespace quelto::ui {

class ActiveFilterPill;

// The row of active-filter pills under a filter bar, ended by "Clear All": one line that never
// wraps, at most 28 high, without scroll bars. Pills that do not fit are reached by scrolling
// sideways, which the ordinary (vertical) wheel does as well as a sideways one. Each pill cuts
// a long name (ActiveFilterPill), so a pill's remove button and "Clear All" stay in reach.
// The Library, My Tracks and Labels tabs each show their own filters in one.
// A click on a pill's remove button leaves the keyboard focus where it is; a remove button that
// holds the focus (Tab, then Space) hands it to the next pill's remove button, else to the one
// before, else to the focus successor, as does the row when it hides with the focus inside.
// "Clear All" gives the keyboard to the focus successor, wherever it was.
class PillRow final : public QScrollArea {
    Q_OBJECT
public:
    struct Pill {
        std::optional<QString> icon;
        QString label;
        std::function<void()> remove;
    };

    static constexpr int kHeight = 28;

    // `clearAll` runs when "Clear All" (`clearAllTitle`) is pressed.
    PillRow(const QString& clearAllTitle, std::function<void()> clearAll,
            QWidget* parent = nullptr);

    // Where the keyboard goes on when the pills that held it are gone: the tab's search field.
    void setFocusSuccessor(QWidget* successor) { m_successor = successor; }

    // Puts `pills` in the row, in order, then "Clear All". The pills shown until now are
    // deleted once the current event is handled, so that a pill's own action may call this.
    // The same pills as shown (icons and labels) keep their widgets and take the new actions.
    void setPills(const std::vector<Pill>& pills);

    QList<ActiveFilterPill*> pills() const;
    // The pills' labels, in order.
    QStringList pillLabels() const;
    QAbstractButton* clearAllButton() const { return m_clearAll; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_clearAllTitle;
    std::function<void()> m_clearAllAction;
    QAbstractButton* m_clearAll = nullptr;
    QPointer<QWidget> m_successor;
};

}  // namespace quelto::ui
