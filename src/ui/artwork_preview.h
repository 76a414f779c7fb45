#pragma once

#include <functional>
#include <optional>

#include <QCursor>
#include <QFrame>
#include <QFuture>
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
//
// A widget that holds only a thumbnail gives a source with it: the enlarged image is then
// decoded when the preview is asked for, off the GUI thread and at the size the preview shows,
// and the popover opens once it is ready.
class ArtworkPreviewModifier final : public QObject {
    Q_OBJECT
public:
    // Starts a decode of the artwork to fill `pixels` (device pixels); a null image when the
    // artwork no longer decodes.
    using Source = std::function<QFuture<QImage>(const QSize& pixels)>;

    explicit ArtworkPreviewModifier(QWidget* target);

    // The image the preview shows, or with `source` the thumbnail that tells there is artwork
    // (the preview then shows the source's image).
    void setImage(const std::optional<QImage>& image, Source source = {});
    const std::optional<QImage>& image() const { return m_image; }

    bool isShowingPreview() const { return m_popover != nullptr; }
    ArtworkPreviewPopover* popover() const { return m_popover; }
    // Opens the popover (as a click does), at once or when the source's decode is ready;
    // nothing without an image.
    void showPreview();
    // A source's decode for the preview is running.
    bool isLoadingPreview() const { return m_loading; }

    // The device pixels a source is asked to fill: the preview's largest side on `screenOf`'s
    // display.
    static QSize sourcePixels(const QWidget* screenOf);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openPopover(const QImage& image);

    QWidget* m_target;
    std::optional<QImage> m_image;
    Source m_source;
    quint64 m_sourceGeneration = 0;  // a decode started for an earlier image is dropped
    bool m_loading = false;
    std::optional<QCursor> m_savedCursor;
    QPointer<ArtworkPreviewPopover> m_popover;
    bool m_pressed = false;
};

}  // namespace quelto::ui
