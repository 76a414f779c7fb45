#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

class QMenu;
class QMimeData;

namespace quelto::ui {
class ArtworkPreviewModifier;
}  // namespace quelto::ui

namespace quelto::inspector {

class TrackInspectorModel;

// The 200 × 200 artwork square of the inspector. Without artwork it shows a placeholder that
// opens the file chooser on a click; with artwork a click shows it enlarged. Images come in by
// the chooser, a drop (local files first, then image data) and the clipboard; a right click
// offers choose, paste and, when the track has artwork, clear. Bytes go to the model, which
// hands them to the library; nothing is written here.
class ArtworkWell final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 200;

    // Asks for an image file and answers with its path (or never, when cancelled).
    using FileChooser = std::function<void(QWidget* parent, std::function<void(const QString&)> chosen)>;

    explicit ArtworkWell(TrackInspectorModel& model, QWidget* parent = nullptr);

    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    bool isDropTargeted() const { return m_dropTargeted; }
    bool showsPlaceholder() const { return m_image.isNull(); }

    // The actions of the well, also reached through its menu.
    void chooseArtwork();
    void pasteArtwork();
    bool canPasteArtwork() const;
    // Takes what a drop or the clipboard holds: the first local file, else image data. False
    // when there was nothing usable.
    bool takeMimeData(const QMimeData& data);
    // The context menu as it would open now.
    QMenu* buildMenu(QWidget* parent);
    // The enlarged artwork while it shows, else null.
    QWidget* previewWindow() const;

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void followArtwork();
    void setDropTargeted(bool targeted);

    TrackInspectorModel& m_model;
    QImage m_image;
    bool m_dropTargeted = false;
    FileChooser m_chooseFile;
    ui::ArtworkPreviewModifier* m_preview = nullptr;
};

}  // namespace quelto::inspector
