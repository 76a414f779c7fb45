#pragma once

#include <QWidget>

class QLabel;

namespace quelto::ui {

// What an empty list shows: a large "music.note.list" symbol over a centred message, in the
// desktop's secondary text colour (no scheme token), kept in the middle of all the space it is
// given with at least 40 pixels to every edge.
class EmptyStateView final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyStateView(const QString& message, QWidget* parent = nullptr);

    QString message() const;
    void setMessage(const QString& message);
    QLabel* messageLabel() const { return m_message; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    QWidget* m_symbol;
    QLabel* m_message;
};

}  // namespace quelto::ui
