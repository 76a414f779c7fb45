#pragma once

#include <QString>
#include <QWidget>

namespace quelto::app {

// A calm, themed stand-in for a view that has nothing to show: a symbol, a title and one line
// of secondary text, centred on the canvas colour.
class PlaceholderView : public QWidget {
    Q_OBJECT
public:
    PlaceholderView(const QString& symbol, const QString& title, const QString& message,
                    QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& message() const { return m_message; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_glyph;
    QString m_title;
    QString m_message;
};

}  // namespace quelto::app
