#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "ui/theme.h"

namespace quelto::ui {
class SecondaryActionButton;
}

// Pieces the Library's and My Tracks' track lists share: the filled paging bar and the notice
// shown when the filters hide every track.
namespace quelto::library {

// A row filled with a scheme token, with an optional 1-point line along its bottom edge (the
// paging bar: bgSurface2 over a borderDefault line).
class FilledRow final : public QWidget {
    Q_OBJECT
public:
    using Token = QColor ui::theme::Scheme::*;
    FilledRow(Token fill, Token bottomLine, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Token m_fill;
    Token m_bottomLine;
};

// The no-match notice: the filter symbol (32, textTertiary), "No tracks match the current
// filters." (14 medium, textSecondary) and the hidden-track count (font12, textTertiary) over
// "Clear All Filters", centred in all the space there is, 10 apart.
class NoMatchState final : public QWidget {
    Q_OBJECT
public:
    explicit NoMatchState(QWidget* parent = nullptr);
    ui::SecondaryActionButton* button() const { return m_button; }
    void setDetail(const QString& detail);
    QString detail() const { return m_detail; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_texts;
    ui::SecondaryActionButton* m_button;
    QString m_detail;
};

}  // namespace quelto::library
