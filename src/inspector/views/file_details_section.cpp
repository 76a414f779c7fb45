/*
 * Lays out a track's waveform, file name and size with a button that reveals the file, and keeps
 * them in step with the model. Its signals and a change of colour scheme lead to follow(), which
 * reads everything afresh from the model, so the order in which they arrive doesn't matter. The
 * waveform area has three states: a placeholder band, the waveform itself, or nothing. The file
 * name also depends on the width and is cut again on each resize.
 */
#include "inspector/views/file_details_section.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include "inspector/inspector_texts.h"
#include "inspector/track_inspector_model.h"
#include "inspector/views/inspector_parts.h"
#include "ui/action_button.h"
#include "ui/painting.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/tool_tip_text.h"
#include "ui/waveform_view.h"

namespace quelto::inspector {

namespace {

constexpr int kStripHeight = 58;

// The rounded band the waveform sits on (also its placeholder while the row loads).
class StripBox final : public QWidget {
public:
    // The height is fixed and both holders use the same 12-pixel margins, so the waveform replaces
    // its placeholder without moving the rows below.
    explicit StripBox(QWidget* parent) : QWidget(parent) { setFixedHeight(kStripHeight); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::painting::roundedBox(painter, QRectF(rect()), 8, ui::schemeFor(this)->bgSurface2, std::nullopt);
    }
};

}  // namespace

// An unknown size gives a dash, while a known size of 0 is still written as a size. Units are
// powers of 1000 with one decimal: 1500000 bytes read "1.5 MB" in an English locale.
QString fileSizeText(std::optional<qint64> bytes, const QLocale& locale)
{
    if (!bytes) {
        return QStringLiteral("\u2013");
    }
    return locale.formattedDataSize(*bytes, 1, QLocale::DataSizeSIFormat);
}

FileDetailsSection::FileDetailsSection(TrackInspectorModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SectionTitleBar(texts::kFileDetails.toString(),
                                          texts::kFileDetailsHelp.toString(), nullptr, this));

    m_placeholder = new QWidget(this);
    auto* placeholderLayout = new QVBoxLayout(m_placeholder);
    placeholderLayout->setContentsMargins(12, 12, 12, 12);
    placeholderLayout->addWidget(new StripBox(m_placeholder));
    column->addWidget(m_placeholder);

    m_strip = new QWidget(this);
    auto* stripLayout = new QVBoxLayout(m_strip);
    stripLayout->setContentsMargins(12, 12, 12, 12);
    auto* box = new StripBox(m_strip);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_waveform = new ui::WaveformView(box);
    m_waveform->setInactiveOpacity(0.7);
    boxLayout->addWidget(m_waveform);
    stripLayout->addWidget(box);
    column->addWidget(m_strip);

    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(6);
    m_name = new QLabel(this);
    // A file name may contain characters that look like markup; as plain text they are shown
    // literally.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(ui::theme::font11());
    m_name->setForegroundRole(QPalette::PlaceholderText);
    // The label's own text width is ignored by the layout, so a long name can't widen the section;
    // elideName() fits the text to the width instead.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    rows->addWidget(m_name);
    auto* sizeRow = new QHBoxLayout;
    auto* sizeLabel = new QLabel(texts::kSize.toString(), this);
    sizeLabel->setFont(ui::theme::font12());
    sizeLabel->setForegroundRole(QPalette::PlaceholderText);
    sizeRow->addWidget(sizeLabel);
    sizeRow->addStretch(1);
    sizeRow->addSpacing(8);
    m_size = new QLabel(this);
    m_size->setFont(ui::theme::monospacedFont(12));
    sizeRow->addWidget(m_size);
    rows->addLayout(sizeRow);
    auto* revealRow = new QHBoxLayout;
    revealRow->addStretch(1);
    m_reveal = new ui::SecondaryActionButton(texts::kShowInFileManager.toString(), std::nullopt, this);
    revealRow->addWidget(m_reveal);
    rows->addLayout(revealRow);
    column->addLayout(rows);
    connect(m_reveal, &ui::ActionButton::triggered, &m_model, &TrackInspectorModel::revealFile);

    connect(&m_model, &TrackInspectorModel::trackSwitched, this, &FileDetailsSection::follow);
    connect(&m_model, &TrackInspectorModel::trackRepublished, this, &FileDetailsSection::follow);
    connect(&m_model, &TrackInspectorModel::heavyTrackChanged, this, &FileDetailsSection::follow);
    ui::followApplicationScheme(this, [this] { follow(); });  // the waveform's colour
    follow();
}

void FileDetailsSection::follow()
{
    const storage::Track& track = m_model.track();
    // A completed track without its heavy part is still loading and gets the placeholder. A track
    // that isn't completed never does: without peaks it shows neither band.
    const bool loading = !m_model.heavyTrack() && track.analysisStatus == analysis::AnalysisStatus::Completed;
    const std::optional<QByteArray>& peaks = m_model.displayedTrack().waveformPeaks;
    const bool hasPeaks = peaks && !peaks->isEmpty();
    m_placeholder->setVisible(loading);
    m_strip->setVisible(!loading && hasPeaks);
    m_waveform->setColor(ui::schemeFor(this)->accent);
    // An empty array counts as no peaks. Passing nullopt also removes the previous track's
    // waveform while the strip is hidden.
    m_waveform->setPeaks(hasPeaks ? peaks : std::nullopt);
    m_name->setToolTip(ui::plainToolTip(track.filePath));
    elideName();
    m_size->setText(fileSizeText(track.fileSize));
}

void FileDetailsSection::elideName()
{
    const QString path = m_model.track().filePath;
    const QString name = path.contains(u'/') ? QFileInfo(path).fileName() : path;
    // The 24 are the rows' left and right margins of 12, so a section 300 wide leaves 276 for the
    // name. The floor of 40 applies while the widget is still very narrow. Cutting in the middle
    // keeps the extension readable.
    const int width = std::max(40, this->width() - 24);
    m_name->setText(QFontMetrics(m_name->font()).elidedText(name, Qt::ElideMiddle, width));
}

void FileDetailsSection::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The name is cut anew from the full path, not from the shortened label, so widening the
    // section brings the hidden characters back.
    elideName();
}

}  // namespace quelto::inspector
