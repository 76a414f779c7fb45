#pragma once

#include <QLocale>
#include <QWidget>
#include <optional>

class QLabel;

namespace quelto::ui {
class SecondaryActionButton;
class WaveformView;
}  // namespace quelto::ui

namespace quelto::inspector {

class TrackInspectorModel;

// "File details": the waveform, the file's name (cut in the middle, the whole path as its
// tooltip), its size, and "Show in File Manager".
class FileDetailsSection final : public QWidget {
    Q_OBJECT
public:
    explicit FileDetailsSection(TrackInspectorModel& model, QWidget* parent = nullptr);

    QLabel* fileName() const { return m_name; }
    QLabel* sizeValue() const { return m_size; }
    ui::SecondaryActionButton* revealButton() const { return m_reveal; }
    QWidget* waveformStrip() const { return m_strip; }
    QWidget* waveformPlaceholder() const { return m_placeholder; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void elideName();

    TrackInspectorModel& m_model;
    QWidget* m_placeholder = nullptr;
    QWidget* m_strip = nullptr;
    ui::WaveformView* m_waveform = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_size = nullptr;
    ui::SecondaryActionButton* m_reveal = nullptr;
};

// "1.5 MB" for 1,500,000 bytes (decimal units, as file managers show them) in the user's
// locale ("1,5 MB" on a German desktop); "–" for none.
QString fileSizeText(std::optional<qint64> bytes, const QLocale& locale = QLocale());

}  // namespace quelto::inspector
