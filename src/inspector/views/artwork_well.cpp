/*
 * Paints a track's artwork in a fixed square and turns clicks, drops, pastes and menu picks into
 * calls on the model. Incoming data is first reduced to either a local file path or a block of
 * image bytes, and the model takes it from there. The well doesn't show what it has just handed
 * over: it waits for artworkChanged, on which followArtwork fetches the image again and refreshes
 * the preview, tooltip and painting. The only other painted state is the drop highlight, which the
 * drag events switch on and off.
 */
#include "inspector/views/artwork_well.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include "inspector/inspector_texts.h"
#include "inspector/track_inspector_model.h"
#include "ui/artwork_preview.h"
#include "ui/menu_mark_style.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::inspector {

namespace {

constexpr qreal kCorner = 8;

// The first local file among the URLs; other schemes (http, smb, sftp) are never read.
QString firstLocalFile(const QMimeData& data)
{
    if (!data.hasUrls()) {
        return {};
    }
    for (const QUrl& url : data.urls()) {
        // A remote URL is skipped and doesn't end the search, so an http address followed by a
        // local file still yields the local file.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            return url.toLocalFile();
        }
    }
    return {};
}

// The bytes of an image the data carries: an image format as sent, else Qt's image as PNG.
QByteArray imageBytes(const QMimeData& data)
{
    for (const QString& format : data.formats()) {
        if (format.startsWith(QLatin1String("image/"))) {
            const QByteArray bytes = data.data(format);
            // An empty answer for one format moves on to the next, and in the end to the decoded
            // image below.
            if (!bytes.isEmpty()) {
                return bytes;
            }
        }
    }
    if (data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        if (!image.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return png;
        }
    }
    return {};
}

// Opens the dialog without blocking, so the answer arrives later through fileSelected; cancelling
// emits no such signal and chosen is never called. With parent as the connection's context, no
// answer is delivered once that widget is gone.
void chooseWithDialog(QWidget* parent, std::function<void(const QString&)> chosen)
{
    auto* dialog = new QFileDialog(parent, texts::kChooseArtworkTitle.toString());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(texts::kArtworkFilter.toString());
    QObject::connect(dialog, &QFileDialog::fileSelected, parent,
                     [chosen = std::move(chosen)](const QString& path) { chosen(path); });
    dialog->open();
}

}  // namespace

ArtworkWell::ArtworkWell(TrackInspectorModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_chooseFile(chooseWithDialog)
{
    setFixedSize(kSide, kSide);
    setAcceptDrops(true);
    ui::addPointingHandCursor(this);
    // A click on the artwork opens the app's enlarged preview, placed on the screen.
    m_preview = new ui::ArtworkPreviewModifier(this);
    connect(&m_model, &TrackInspectorModel::artworkChanged, this, &ArtworkWell::followArtwork);
    // The signal only reports later changes, so the artwork the model already holds is fetched
    // here.
    followArtwork();
}

void ArtworkWell::followArtwork()
{
    m_image = m_model.artworkImage();
    // The well holds the artwork at its own size; the preview decodes a larger one when opened.
    TrackInspectorModel* model = &m_model;
    // The decoding callback holds a plain pointer to the model, which therefore has to outlive the
    // preview.
    m_preview->setImage(m_image.isNull() ? std::nullopt : std::optional<QImage>(m_image),
                        [model](const QSize& pixels) { return model->decodeArtworkAt(pixels); });
    setToolTip(m_image.isNull() ? texts::kArtworkPlaceholderHelp.toString() : QString());
    update();
}

void ArtworkWell::paintEvent(QPaintEvent*)
{
    const auto scheme = ui::schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(rect());
    QPainterPath shape;
    shape.addRoundedRect(square, kCorner, kCorner);
    if (!m_image.isNull()) {
        painter.save();
        painter.setClipPath(shape);
        // Fill the square, keep the aspect; the clip cuts what overhangs.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        // Centres the scaled image on the square. A 300 × 100 image becomes 600 × 200, so the
        // target starts at x = 100 - 300 = -200 and y = 0, and the clip cuts 200 pixels from
        // either side.
        const QRectF target(square.center().x() - scaled.width() / 2,
                            square.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
        painter.drawImage(target, m_image);
        painter.restore();
    } else {
        painter.fillPath(shape, ui::theme::withOpacity(scheme->textSecondary, 0.12));
        painter.setFont(ui::symbols::font(48));
        painter.setPen(ui::theme::withOpacity(scheme->textSecondary, 0.8));
        painter.drawText(rect(), Qt::AlignCenter, ui::symbols::glyph(u"music.note"));
    }
    if (m_dropTargeted) {
        painter.setPen(QPen(scheme->accent, 2));
        painter.setBrush(Qt::NoBrush);
        // The inset of 1 is half the pen's width: the stroke then covers pixels 0 to 2 and isn't
        // cut at the widget's edge.
        painter.drawRoundedRect(square.adjusted(1, 1, -1, -1), kCorner, kCorner);
    }
}

// The position is tested on release, so a press that is dragged off the placeholder before letting
// go opens nothing.
void ArtworkWell::mouseReleaseEvent(QMouseEvent* event)
{
    // A click on artwork is the preview's (ArtworkPreviewModifier); one on the placeholder
    // chooses a file.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_image.isNull()) {
        chooseArtwork();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

QWidget* ArtworkWell::previewWindow() const { return m_preview->popover(); }

void ArtworkWell::chooseArtwork()
{
    if (!m_chooseFile) {
        return;
    }
    // The answer may come long after this method has returned. The QPointer turns null if the well
    // is destroyed meanwhile, and the id remembers which track the file was asked for.
    QPointer<ArtworkWell> self(this);
    const QString trackId = m_model.track().id.value;
    m_chooseFile(this, [self, trackId](const QString& path) {
        // The chooser is window-modal: the shown track may have changed while it was open.
        if (self && !path.isEmpty() && self->m_model.track().id.value == trackId) {
            self->m_model.storeArtworkFile(path);
        }
    });
}

bool ArtworkWell::canPasteArtwork() const
{
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    // The same test as in dragEnterEvent. hasImage() comes before imageBytes(), so a clipboard
    // with a decoded image is recognised without encoding it as PNG.
    return clip && (!firstLocalFile(*clip).isEmpty() || clip->hasImage() ||
                    !imageBytes(*clip).isEmpty());
}

void ArtworkWell::pasteArtwork()
{
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    if (!clip) {
        return;
    }
    // A paste takes the image first (a copied picture may name its file as well); a drop takes
    // the file first.
    const QByteArray bytes = imageBytes(*clip);
    if (!bytes.isEmpty()) {
        m_model.storeArtworkData(bytes);
        return;
    }
    // Reached only without image bytes, so what is left for takeMimeData to find is a local file.
    takeMimeData(*clip);
}

bool ArtworkWell::takeMimeData(const QMimeData& mime)
{
    const QString file = firstLocalFile(mime);
    if (!file.isEmpty()) {
        m_model.storeArtworkFile(file);  // read off the GUI thread, local and small files only
        return true;
    }
    const QByteArray bytes = imageBytes(mime);
    if (!bytes.isEmpty()) {
        m_model.storeArtworkData(bytes);
        return true;
    }
    return false;
}

// The paste entry's enabled state and the presence of the clear entry are settled here once, so a
// menu has to be built anew for each opening.
QMenu* ArtworkWell::buildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* choose = menu->addAction(texts::kChooseImage.toString());
    connect(choose, &QAction::triggered, this, &ArtworkWell::chooseArtwork);
    QAction* paste = menu->addAction(texts::kPasteFromClipboard.toString());
    paste->setEnabled(canPasteArtwork());
    connect(paste, &QAction::triggered, this, &ArtworkWell::pasteArtwork);
    // The track's stored path decides, not m_image, so artwork that gave no image can still be
    // cleared.
    if (m_model.track().artworkPath) {
        menu->addSeparator();
        QAction* clear = menu->addAction(texts::kClearArtwork.toString());
        ui::markDestructive(clear);
        connect(clear, &QAction::triggered, this, [this] { m_model.clearArtwork(); });
    }
    return menu;
}

void ArtworkWell::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = buildMenu(this);
    // popup() returns at once, so the menu has to outlive this method; without the attribute each
    // closed menu would stay a child of the well until the well itself goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void ArtworkWell::setDropTargeted(bool targeted)
{
    if (m_dropTargeted != targeted) {
        m_dropTargeted = targeted;
        update();
    }
}

void ArtworkWell::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (mime && (!firstLocalFile(*mime).isEmpty() || mime->hasImage() || !imageBytes(*mime).isEmpty())) {
        // Naming the copy action tells the source that its original stays in use, even if it had
        // proposed a move.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        setDropTargeted(true);
    } else {
        // After an ignored enter Qt delivers no drop here, so dropEvent only sees data that passed
        // the test above.
        event->ignore();
    }
}

void ArtworkWell::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void ArtworkWell::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the highlight has to be taken off here too.
    setDropTargeted(false);
    if (event->mimeData()) {
        takeMimeData(*event->mimeData());
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

}  // namespace quelto::inspector
