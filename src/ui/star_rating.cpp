/*
 * Draws and edits a rating of five stars, and paints a rating as text for table cells. Mouse
 * clicks and accessibility actions both end in edit(), which stores the value through setRating()
 * and then emits ratingEdited. starRect() gives the geometry for drawing and for hit testing, so
 * what is seen and what is clicked agree. The functions in stars_cell hold no state and take all
 * they need as arguments.
 */
#include "ui/star_rating.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include "ui/accessibility.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/row_tint.h"
#include "ui/symbols.h"
#include "ui/theme_environment.h"
#include "ui/ui_strings.h"

namespace quelto::ui {

namespace {

constexpr int kStars = 5;
constexpr int kSpacing = 2;

class StarRatingAccessible final : public QAccessibleWidget {
public:
    explicit StarRatingAccessible(StarRatingView* view) : QAccessibleWidget(view, QAccessible::Slider)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return StarRatingView::tr("Rating");
        case QAccessible::Value:
            return view()->accessibleValue();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override
    {
        return {increaseAction(), decreaseAction()};
    }
    // Goes through increment() and decrement(), so the interactive check and the limits hold here
    // too.
    void doAction(const QString& name) override
    {
        if (name == increaseAction()) view()->increment();
        if (name == decreaseAction()) view()->decrement();
    }

private:
    // The constructor accepts only a StarRatingView, which makes the cast valid.
    StarRatingView* view() const { return static_cast<StarRatingView*>(widget()); }
};

}  // namespace

StarRatingView::StarRatingView(int rating, bool interactive, const QFont& font, QWidget* parent)
    : QWidget(parent), m_rating(rating), m_interactive(interactive), m_font(font)
{
    installAccessibleFactory<StarRatingView, StarRatingAccessible>();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    addPointingHandCursor(this);
}

void StarRatingView::setRating(int rating)
{
    if (rating != m_rating) {
        // Stored before the event is built, because accessibleValue() reads m_rating.
        m_rating = rating;
        QAccessibleValueChangeEvent event(this, accessibleValue());
        QAccessible::updateAccessibility(&event);
        update();
    }
}

void StarRatingView::setInteractive(bool interactive)
{
    m_interactive = interactive;
}

int StarRatingView::ratingAfterClick(int rating, int star)
{
    // At rating 3, star 3 gives 2 and star 5 gives 5. Star 1 at rating 1 gives 0, which is how a
    // click clears the rating.
    return rating == star ? star - 1 : star;
}

QString StarRatingView::accessibleValue() const
{
    return m_rating == 0 ? tr("Not rated") : tr("%1 of 5 stars").arg(m_rating);
}

bool StarRatingView::increment()
{
    // The limit keeps a step within five stars: 4 goes to 5, and 5 returns false with no signal.
    if (!m_interactive || m_rating > 4) {
        return false;
    }
    edit(m_rating + 1);
    return true;
}

bool StarRatingView::decrement()
{
    if (!m_interactive || m_rating < 1) {
        return false;
    }
    edit(m_rating - 1);
    return true;
}

void StarRatingView::edit(int rating)
{
    // The rating is stored first, so a slot that reads rating() gets the new value.
    setRating(rating);
    Q_EMIT ratingEdited(rating);
}

int StarRatingView::extent() const
{
    return qRound(symbols::pixelSizeFor(m_font));
}

QRect StarRatingView::starRect(int star) const
{
    const int e = extent();
    // With an extent of 16, star 3 starts at x = 2 * (16 + 2) = 36; the row is centred vertically.
    return {(star - 1) * (e + kSpacing), (height() - e) / 2, e, e};
}

int StarRatingView::starAt(const QPoint& point) const
{
    for (int star = 1; star <= kStars; ++star) {
        // The gaps between stars belong to none of them, so a point there gives 0.
        if (starRect(star).contains(point)) return star;
    }
    return 0;
}

QSize StarRatingView::sizeHint() const
{
    const int e = extent();
    // Five stars and four gaps: an extent of 16 gives 88 by 16.
    return {kStars * e + (kStars - 1) * kSpacing, e};
}

void StarRatingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const theme::Scheme& s = *schemeFor(this);
    const QColor empty =
        theme::withOpacity(hierarchicalColor(palette(), Hierarchy::Secondary), 0.5);
    for (int star = 1; star <= kStars; ++star) {
        const bool filled = m_rating >= star;
        symbols::draw(painter, starRect(star), filled ? u"star.fill" : u"star",
                      filled ? s.accent : empty, extent());
    }
}

void StarRatingView::mousePressEvent(QMouseEvent* event)
{
    if (!m_interactive || event->button() != Qt::LeftButton) {
        event->ignore();  // passes on to what lies behind
        return;
    }
    // Kept for the release to compare with; a press in a gap stores 0.
    m_pressedStar = starAt(event->position().toPoint());
    event->accept();
}

void StarRatingView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_interactive || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int star = starAt(event->position().toPoint());
    // Press and release must hit the same star, so sliding off before letting go cancels the
    // click. The test for 0 matters because a press and a release in gaps would otherwise match.
    if (star != 0 && star == m_pressedStar) {
        edit(ratingAfterClick(m_rating, star));
    }
    m_pressedStar = 0;
}

namespace stars_cell {

QString text(int rating)
{
    if (rating == 0) {
        return QString::fromUtf16(strings::kEnDash);
    }
    return QString::fromUtf16(strings::kBlackStar).repeated(std::max(0, rating));
}

QColor color(const theme::Scheme& s, int rating, bool isSelected, bool isCurrent)
{
    // Selection is tested first, so it outranks both the accent and the current row.
    if (isSelected) {
        return rating != 0 ? s.textOnSelect : fadedOnSelection(s, RowTint::kTertiaryOnSelection);
    }
    if (rating != 0) {
        return s.accent;
    }
    return isCurrent ? s.accent : s.textTertiary;
}

QString accessibilityLabel(int rating)
{
    if (rating == 0) {
        return QCoreApplication::translate("StarsCell", "Rating: not rated");
    }
    return QCoreApplication::translate("StarsCell", "Rating: %1 of 5 stars").arg(rating);
}

void paint(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QFont& font,
           const theme::Scheme& scheme, int rating, bool isSelected, bool isCurrent)
{
    // Saving and restoring gives the caller its own font and pen back for whatever it draws next.
    painter.save();
    painter.setFont(font);
    painter.setPen(color(scheme, rating, isSelected, isCurrent));
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine, text(rating));
    painter.restore();
}

}  // namespace stars_cell

}  // namespace quelto::ui
