#pragma once

#include <optional>

#include <QCursor>
#include <QFrame>
#include <QImage>
#include <QObject>
#include <QPointer>

class QWidget;

namespace quelto::ui {

// The enlarged artwork shown beside a thumbnail: the image whole, scaled to fit within
// 450 x 450 (never enlarged, cropped or stretched), corners rounded with radius 10, inset 8 on
// every side. A popup: a click outside it, or Escape, closes it.
class ArtworkPreviewPopover final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxSide = 450;
    static constexpr int kInset = 8;
    static constexpr qreal kRadius = 10;

    explicit ArtworkPreviewPopover(const QImage& image, QWidget* parent = nullptr);

    // The size the image is drawn at, in device-independent pixels.
    QSize imageSize() const { return m_imageSize; }
    QSize sizeHint() const override;

    // Places the popover beside `anchor`, vertically centred on it: on its trailing side, or on
    // its leading side when only that side has room for it, and inside the available area of
    // the anchor's screen.
    void placeBeside(const QWidget* anchor);

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QImage m_image;
    QSize m_imageSize;
};

// Turns a widget that shows a small artwork into a control: while an image is set, one click on
// the widget opens the preview popover and the pointer over it is the pointing hand. Without an
// image the widget is left as it is: clicks pass on to its parent and its cursor is its own.
// The player bar applies it to its thumbnail, the track inspector to its artwork well.
class ArtworkPreviewModifier final : public QObject {
    Q_OBJECT
public:
    explicit ArtworkPreviewModifier(QWidget* target);

    void setImage(const std::optional<QImage>& image);
    const std::optional<QImage>& image() const { return m_image; }

    bool isShowingPreview() const { return m_popover != nullptr; }
    ArtworkPreviewPopover* popover() const { return m_popover; }
    // Opens the popover (as a click does); nothing without an image.
    void showPreview();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_target;
    std::optional<QImage> m_image;
    std::optional<QCursor> m_savedCursor;
    QPointer<ArtworkPreviewPopover> m_popover;
    bool m_pressed = false;
};

}  // namespace quelto::ui
