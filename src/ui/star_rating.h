#pragma once

#include <QFont>
#include <QWidget>

#include "ui/theme.h"

class QPainter;

namespace quelto::ui {

// The editable row of five stars. A click on star n sets the rating to n, or to n - 1 when
// the rating already is n. Announced as one adjustable element labelled "Rating". While not
// interactive it takes no clicks and ignores adjustments, and looks the same.
class StarRatingView final : public QWidget {
    Q_OBJECT
public:
    StarRatingView(int rating, bool interactive, const QFont& font = theme::fontBody(),
                   QWidget* parent = nullptr);

    int rating() const { return m_rating; }
    // Shows a rating set by the caller; does not emit ratingEdited.
    void setRating(int rating);
    bool isInteractive() const { return m_interactive; }
    void setInteractive(bool interactive);

    static int ratingAfterClick(int rating, int star);
    // "3 of 5 stars", or "Not rated" for 0.
    QString accessibleValue() const;
    // The accessibility adjustments; each returns whether the rating changed.
    bool increment();
    bool decrement();

    // Where star n (1 to 5) is drawn, and the star under a point (0 for none).
    QRect starRect(int star) const;
    int starAt(const QPoint& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The user changed the rating, by a click or an accessibility adjustment.
    void ratingEdited(int rating);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void edit(int rating);
    int extent() const;

    int m_rating;
    bool m_interactive;
    QFont m_font;
    int m_pressedStar = 0;
};

// The read-only rating of a table cell: the rating as that many black stars, or an en dash for
// a track without one. Drawn by the table delegates.
//
// Stars in the accent, the dash in the tertiary text colour (the accent on the current track's
// row). A selected row keeps its selection fill whether or not its window is active, and the
// accent and the greys vanish on it: there the stars take the selection's text colour and the
// dash its faded tone (ui::fadedOnSelection).
namespace stars_cell {

QString text(int rating);
QColor color(const theme::Scheme& scheme, int rating, bool isSelected, bool isCurrent);
QString accessibilityLabel(int rating);
void paint(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QFont& font,
           const theme::Scheme& scheme, int rating, bool isSelected, bool isCurrent);

}  // namespace stars_cell

}  // namespace quelto::ui
