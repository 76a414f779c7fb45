/*
 * Enlarges a small artwork into a popup beside the widget that shows it. The modifier filters the
 * widget's mouse events; a left press and a release inside it lead to showPreview, which opens the
 * popover at once or, given a source, starts a decode and opens it when the watcher finishes. Each
 * setImage raises a generation counter, so a decode begun for an earlier image is recognised and
 * dropped. The popover fixes its image size when built and deletes itself on closing, which also
 * clears the modifier's guarded pointer to it.
 */
#include "ui/artwork_preview.h"

#include <cmath>

#include <QEvent>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>

#include "ui/theme_environment.h"
#include "ui/views/screen_fit.h"

namespace quelto::ui {

namespace {

// The image's size scaled to fit within the largest side, proportions kept, never enlarged.
QSize fittedSize(const QImage& image)
{
    // Pixels are turned into device-independent units first: a 900 x 600 image with ratio 2 counts
    // as 450 x 300 and is shown unscaled.
    const QSize logical = (QSizeF(image.size()) / std::max<qreal>(image.devicePixelRatio(), 1))
                              .toSize();
    if (logical.isEmpty()) {
        return {};
    }
    const QSize bound(ArtworkPreviewPopover::kMaxSide, ArtworkPreviewPopover::kMaxSide);
    if (logical.width() <= bound.width() && logical.height() <= bound.height()) {
        return logical;
    }
    // The longer side becomes 450 and the other follows, so 1000 x 500 turns into 450 x 225.
    return logical.scaled(bound, Qt::KeepAspectRatio);
}

}  // namespace

ArtworkPreviewPopover::ArtworkPreviewPopover(const QImage& image, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint),
      m_image(image),
      m_imageSize(fittedSize(image))
{
    // Deletion on close resets the modifier's QPointer, and only then can showPreview open another
    // popover.
    setAttribute(Qt::WA_DeleteOnClose);
    // Lets what is behind the window show through outside the card's rounded corners.
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("Artwork"));
    resize(sizeHint());
}

QSize ArtworkPreviewPopover::sizeHint() const
{
    return m_imageSize + QSize(2 * kInset, 2 * kInset);
}

void ArtworkPreviewPopover::placeBeside(const QWidget* anchor)
{
    constexpr int kGap = 4;
    const QSize size = sizeHint();
    const QRect target(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QPoint trailing(target.x() + target.width() + kGap,
                          target.y() + target.height() / 2 - size.height() / 2);
    const QScreen* screen = anchor->screen();
    if (screen == nullptr) {
        move(trailing);
        return;
    }
    const QRect area = screen->availableGeometry();
    // The trailing side where the screen has room for the whole preview there, else the
    // leading side (a thumbnail at the screen's right edge), and in any case inside the area.
    QPoint origin = trailing;
    // Example: on an area from 0 to 1920, a 40-wide anchor at 1800 and a 466-wide popover give
    // 1844 + 466 = 2310, too far right, while 1800 - 4 - 466 = 1330 fits on the leading side. If
    // neither side fits, the trailing origin stays and moveInside shifts it.
    if (trailing.x() + size.width() > area.x() + area.width() &&
        target.x() - kGap - size.width() >= area.x()) {
        origin.setX(target.x() - kGap - size.width());
    }
    move(moveInside(QRect(origin, size), area).topLeft());
}

void ArtworkPreviewPopover::paintEvent(QPaintEvent*)
{
    const SchemePtr scheme = schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(card, scheme->bgElevated);
    painter.setPen(QPen(scheme->borderDefault, 1));
    painter.drawPath(card);
    const QRectF target(QPointF(kInset, kInset), QSizeF(m_imageSize));
    QPainterPath clip;
    clip.addRoundedRect(target, kRadius, kRadius);
    painter.setClipPath(clip);
    painter.drawImage(target, m_image);
}

void ArtworkPreviewPopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

ArtworkPreviewModifier::ArtworkPreviewModifier(QWidget* target) : QObject(target), m_target(target)
{
    target->installEventFilter(this);
}

void ArtworkPreviewModifier::setImage(const std::optional<QImage>& image, Source source)
{
    const bool had = m_image.has_value();
    m_image = image && !image->isNull() ? image : std::nullopt;
    m_source = m_image ? std::move(source) : Source();
    // Also resetting m_loading lets the new image start its own decode at once, without waiting
    // for a dropped one to finish.
    ++m_sourceGeneration;
    m_loading = false;
    if (m_image && !had) {
        // Saved only on the change from no image to an image; on a later replacement the cursor is
        // already the pointing hand. An empty value means the widget had no cursor of its own, so
        // unsetCursor lets it inherit its parent's again.
        m_savedCursor = m_target->testAttribute(Qt::WA_SetCursor)
                            ? std::optional<QCursor>(m_target->cursor())
                            : std::nullopt;
        m_target->setCursor(Qt::PointingHandCursor);
    } else if (!m_image && had) {
        // Back to the cursor the widget showed before.
        if (m_savedCursor) {
            m_target->setCursor(*m_savedCursor);
        } else {
            m_target->unsetCursor();
        }
    }
}

QSize ArtworkPreviewModifier::sourcePixels(const QWidget* screenOf)
{
    const qreal ratio = screenOf ? std::max<qreal>(screenOf->devicePixelRatioF(), 1) : 1;
    // Rounded up so that the decode covers the preview at fractional ratios: 450 x 1.25 = 562.5
    // asks for 563.
    const int side = static_cast<int>(std::ceil(ArtworkPreviewPopover::kMaxSide * ratio));
    return {side, side};
}

void ArtworkPreviewModifier::showPreview()
{
    // At most one popover or running decode at a time; further clicks meanwhile do nothing.
    if (!m_image || m_popover || m_loading) {
        return;
    }
    if (!m_source) {
        openPopover(*m_image);
        return;
    }
    m_loading = true;
    const quint64 generation = m_sourceGeneration;
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // m_loading is left alone here, since it may by now belong to a newer decode.
        if (generation != m_sourceGeneration) {
            return;  // another artwork, or none, is shown now
        }
        m_loading = false;
        const QFuture<QImage> done = watcher->future();
        // The result count is checked before result() is read, as a cancelled or failed decode may
        // hold none. A target hidden during the decode gets no popover either.
        if (done.isCanceled() || done.resultCount() < 1 || done.result().isNull() ||
            !m_target->isVisible()) {
            return;
        }
        openPopover(done.result());
    });
    // Set after the connection is made, so that a future that is already finished still reaches
    // the handler.
    watcher->setFuture(m_source(sourcePixels(m_target)));
}

void ArtworkPreviewModifier::openPopover(const QImage& image)
{
    // The target is the popover's parent, so the popover cannot outlive it.
    auto* popover = new ArtworkPreviewPopover(image, m_target);
    popover->placeBeside(m_target);
    m_popover = popover;
    popover->show();
}

bool ArtworkPreviewModifier::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target || !m_image) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:  // the second click of a pair is a click of its own
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_pressed = true;
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_pressed) {
            m_pressed = false;
            // A press dragged off the widget and released outside opens nothing, but the release
            // is still consumed.
            if (m_target->rect().contains(mouse->position().toPoint())) {
                showPreview();
            }
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quelto::ui
