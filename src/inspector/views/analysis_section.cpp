/*
 * Shows how the analysis of the model's track stands: a status badge, five loudness figures, and
 * below them either the analyse button or a problem panel. The constructor builds the widgets
 * once, and follow() then fills, shows and hides them from the model's current track. It runs at
 * construction and again on a track switch, a republish or a change of colour scheme. Clicks go to
 * the model, at once or after a dialog, and change no widget here; the display moves on when the
 * model signals again.
 */
#include "inspector/views/analysis_section.h"

#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>

#include "inspector/analysis_texts.h"
#include "inspector/inspector_texts.h"
#include "inspector/track_inspector_model.h"
#include "inspector/views/dim_fade.h"
#include "inspector/views/inspector_parts.h"
#include "ui/action_button.h"
#include "ui/views/busy_spinner.h"
#include "ui/painting.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/views/confirmation_alert.h"
#include "ui/views/paragraph_label.h"

namespace quelto::inspector {

using analysis::AnalysisStatus;

namespace {

// The tinted, rounded frame of the problem panel.
class IssueFrame final : public QWidget {
public:
    explicit IssueFrame(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Looked up at each paint rather than stored, so a repaint after a scheme change uses the
        // new error colour.
        const QColor error = ui::schemeFor(this)->error;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::painting::roundedBox(painter, QRectF(rect()), 8, ui::theme::withOpacity(error, 0.08),
                                 ui::theme::withOpacity(error, 0.3));
    }
};

// Returns at once, while the dialog is still open: `chosen` runs later with the picked path, and
// not at all when the user cancels. The dialog deletes itself on closing, so repeated use leaves
// no old dialogs behind as children of `parent`.
void chooseAudioFile(QWidget* parent, std::function<void(const QString&)> chosen)
{
    auto* dialog = new QFileDialog(parent, texts::kLocateMessage.toString());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::Accept, texts::kLocate.toString());
    // Both cases: some dialogs match extensions case-sensitively.
    dialog->setNameFilter(texts::kAudioFilter.toString());
    // With `parent` as the context object the connection ends when the parent is destroyed, so
    // `chosen` can't run after that.
    QObject::connect(dialog, &QFileDialog::fileSelected, parent,
                     [chosen = std::move(chosen)](const QString& path) { chosen(path); });
    dialog->open();
}

}  // namespace

// Defaulted in this file because DimFade is complete here, which a unique_ptr needs in order to
// delete the object it holds.
AnalysisSection::~AnalysisSection() = default;

// follow() uses the widgets without null checks, so all of them must exist before the call at the
// end. The model is held by reference and must outlive the section's use of it.
AnalysisSection::AnalysisSection(TrackInspectorModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_chooseFile(chooseAudioFile)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_badge = new StatusBadge(QString(), {}, {});
    column->addWidget(new SectionTitleBar(texts::kAudioAnalysis.toString(),
                                          texts::kAudioAnalysisHelp.toString(), m_badge, this));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 0, 12, 12);
    body->setSpacing(6);
    // The five rows share one widget so that DimFade acts on them together, while the action row
    // stays outside its reach.
    m_valuesBox = new QWidget(this);
    auto* values = new QVBoxLayout(m_valuesBox);
    values->setContentsMargins(0, 2, 0, 0);
    values->setSpacing(4);
    // Paired by index with the array of values in follow(): index 2 is the true peak in both. A
    // reordering or an added row must be made in both places and in the two loops that count to 5.
    const QStringView labels[] = {texts::kLufsIntegrated, texts::kLufsRange, texts::kTruePeak,
                                  texts::kRmsLevel, texts::kCrestFactor};
    const QFont mono = ui::theme::monospacedFont(12);
    for (size_t i = 0; i < 5; ++i) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(labels[i].toString(), m_valuesBox);
        label->setFont(ui::theme::font12());
        label->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(label);
        row->addStretch(1);
        // The stretch can shrink to nothing in a narrow inspector; this fixed gap still keeps the
        // name and the figure apart.
        row->addSpacing(8);
        m_values[i] = new QLabel(m_valuesBox);
        m_values[i]->setFont(mono);
        row->addWidget(m_values[i]);
        values->addLayout(row);
    }
    m_dim = std::make_unique<DimFade>(m_valuesBox);
    body->addWidget(m_valuesBox);
    m_actionRow = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actionRow);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    m_spinner = new ui::BusySpinner(12, m_actionRow);  // while the track is being analysed
    m_spinner->hide();
    actions->addWidget(m_spinner);
    actions->addSpacing(4);
    m_analyze = new ui::SecondaryActionButton(texts::kAnalyzeAudio.toString(), std::nullopt, m_actionRow);
    actions->addWidget(m_analyze);
    body->addWidget(m_actionRow);
    column->addLayout(body);
    connect(m_analyze, &ui::ActionButton::triggered, &m_model, &TrackInspectorModel::reanalyze);

    // The problem panel, then its divider.
    m_panel = new QWidget(this);
    // The frame and the divider sit in one widget, so hiding m_panel removes both and leaves no
    // stray line.
    auto* panelColumn = new QVBoxLayout(m_panel);
    panelColumn->setContentsMargins(12, 0, 12, 12);
    panelColumn->setSpacing(0);
    auto* frame = new IssueFrame(m_panel);
    auto* content = new QVBoxLayout(frame);
    content->setContentsMargins(12, 12, 12, 12);
    content->setSpacing(8);
    auto* headlineRow = new QHBoxLayout;
    headlineRow->setSpacing(6);
    m_warningGlyph = new QLabel(ui::symbols::glyph(u"exclamationmark.triangle.fill"), frame);
    m_warningGlyph->setFont(ui::symbols::font(14));
    headlineRow->addWidget(m_warningGlyph);
    m_headline = new QLabel(frame);
    m_headline->setFont(ui::theme::font13Semibold());
    headlineRow->addWidget(m_headline);
    headlineRow->addStretch(1);
    content->addLayout(headlineRow);
    // A reason may hold a path or a UUID with nowhere to break: it breaks where it must, so it
    // never widens the panel past Save and the status badge.
    m_reason = new ui::WrappingLabel(frame);
    m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_reason->setFont(ui::theme::fontCallout());
    content->addWidget(m_reason);
    m_lastAttempted = new QLabel(frame);
    m_lastAttempted->setFont(ui::theme::font11());
    m_lastAttempted->setForegroundRole(QPalette::PlaceholderText);
    content->addWidget(m_lastAttempted);
    auto* buttons = new QHBoxLayout;
    // Starts without a title because its job depends on the status; follow() sets the title and
    // symbol.
    m_panelPrimary = new ui::PrimaryActionButton(QString(), std::nullopt, ui::ActionButton::Size::Default, frame);
    m_remove = new ui::NeutralActionButton(texts::kRemoveFromLibrary.toString(), frame);
    buttons->addWidget(m_panelPrimary);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    content->addLayout(buttons);
    panelColumn->addWidget(frame);
    panelColumn->addWidget(new Divider(m_panel));
    column->addWidget(m_panel);
    // Reads the status at click time. The test must stay the same as `missing` in follow(), which
    // picks the title: Unreachable offers to locate the file and opens the chooser, Failed offers
    // analysis and calls reanalyze().
    connect(m_panelPrimary, &ui::ActionButton::triggered, this, [this] {
        if (m_model.track().analysisStatus == AnalysisStatus::Unreachable) {
            locateFile();
        } else {
            m_model.reanalyze();
        }
    });
    connect(m_remove, &ui::ActionButton::triggered, this, &AnalysisSection::askRemove);

    connect(&m_model, &TrackInspectorModel::trackSwitched, this, &AnalysisSection::follow);
    connect(&m_model, &TrackInspectorModel::trackRepublished, this, &AnalysisSection::follow);
    ui::followApplicationScheme(this, [this] { follow(); });  // the badge's and panel's colours
    // The signals report only later changes, so a track the model already holds is shown by this
    // first call.
    follow();
}

void AnalysisSection::follow()
{
    const auto scheme = ui::schemeFor(this);
    const storage::Track& track = m_model.track();
    const AnalysisStatus status = track.analysisStatus;
    // There is no default, so compilers that check enum switches can point out a status added
    // later; without a case, the badge would keep the previous status's text and colours.
    switch (status) {
    case AnalysisStatus::Pending:
        m_badge->setBadge(texts::kNotAnalyzed.toString(), scheme->textTertiary,
                          ui::theme::withOpacity(scheme->textTertiary, 0.12));
        break;
    case AnalysisStatus::Running:
        m_badge->setBadge(texts::kAnalyzing.toString(), scheme->warning,
                          ui::theme::withOpacity(scheme->warning, 0.15));
        break;
    case AnalysisStatus::Completed:
        m_badge->setBadge(texts::kAnalyzed.toString(), scheme->accent, scheme->accentMuted);
        break;
    case AnalysisStatus::Failed:
        m_badge->setBadge(texts::kFailed.toString(), scheme->error, ui::theme::withOpacity(scheme->error, 0.15));
        break;
    case AnalysisStatus::Unreachable:
        m_badge->setBadge(texts::kFileMissing.toString(), scheme->error,
                          ui::theme::withOpacity(scheme->error, 0.15));
        break;
    }
    // Same order as the labels in the constructor. The array shares its name with the namespace,
    // but `texts::` below still finds the namespace, because lookup before `::` ignores variables.
    const QString texts[] = {lufsText(track.lufsIntegrated), loudnessRangeText(track.lufsRange),
                             truePeakText(track.truePeak), rmsText(track.rmsLevel),
                             crestFactorText(track.crestFactor)};
    for (size_t i = 0; i < 5; ++i) {
        m_values[i]->setText(texts[i]);
    }
    // The figures above are written whatever the status; this call passes on whether it is
    // Completed, with the id that tells another track from a new status of the same one.
    m_dim->follow(track.id.value, status == AnalysisStatus::Completed);

    // Exactly one of the action row and the panel is shown. Running, for example, keeps the action
    // row with its spinner and a disabled button, while Failed swaps the row for the panel.
    const bool problem = status == AnalysisStatus::Failed || status == AnalysisStatus::Unreachable;
    m_actionRow->setVisible(!problem);
    m_analyze->setTitle(status == AnalysisStatus::Completed ? texts::kReanalyzeAudio.toString()
                                                            : texts::kAnalyzeAudio.toString());
    m_analyze->setActionEnabled(status != AnalysisStatus::Running);
    m_spinner->setVisible(status == AnalysisStatus::Running);
    m_panel->setVisible(problem);
    // The panel's old texts may stay while it is hidden, since each later pass with a problem
    // rewrites them. Showing it before they are set causes no flicker, as painting waits for the
    // event loop.
    if (!problem) {
        return;
    }
    const bool missing = status == AnalysisStatus::Unreachable;
    QPalette errorPalette = m_headline->palette();
    errorPalette.setColor(QPalette::WindowText, scheme->error);
    m_headline->setPalette(errorPalette);
    m_warningGlyph->setPalette(errorPalette);
    m_headline->setText(missing ? texts::kFileMissing.toString() : texts::kAnalysisFailed.toString());
    m_reason->setVisible(track.analysisFailureReason.has_value());
    m_reason->setPlainText(track.analysisFailureReason.value_or(QString()));
    // Worked out against the time of this call; no timer renews it, so it stands until follow()
    // runs again.
    const std::optional<QString> attempted =
        lastAttemptedText(track.analysisFailedAt, QDateTime::currentDateTimeUtc());
    m_lastAttempted->setVisible(attempted.has_value());
    m_lastAttempted->setText(attempted.value_or(QString()));
    m_panelPrimary->setTitle(missing ? texts::kLocateFile.toString() : texts::kAnalyzeAudio.toString());
    m_panelPrimary->setSystemImage(missing ? QStringLiteral("magnifyingglass") : QStringLiteral("arrow.clockwise"));
    m_remove->setVisible(missing);
}

// The answer can come after the inspector has moved on, and removeFromLibrary() takes no id but
// acts on the track then shown. The id is therefore captured now and compared on confirmation:
// asked for A and confirmed while B is shown, nothing is removed.
void AnalysisSection::askRemove()
{
    ui::Confirmation confirmation;
    confirmation.title = texts::kRemoveTitle.toString();
    confirmation.message = texts::kRemoveMessage.toString();
    confirmation.confirmTitle = texts::kRemove.toString();
    confirmation.cancelTitle = texts::kCancel.toString();
    // Becomes null if the model is destroyed while the question is open, so the callback tests it
    // before reading the track.
    QPointer<TrackInspectorModel> model(&m_model);
    const QString trackId = m_model.track().id.value;
    ui::openConfirmation(this, confirmation, [model, trackId] {
        if (model && model->track().id.value == trackId) {
            model->removeFromLibrary();
        }
    });
}

// Does nothing when no chooser is set. As in askRemove(), the captured id must still match when
// the path arrives, or relink() would point another track at the chosen file.
void AnalysisSection::locateFile()
{
    if (!m_chooseFile) {
        return;
    }
    QPointer<TrackInspectorModel> model(&m_model);
    const QString trackId = m_model.track().id.value;
    m_chooseFile(this, [model, trackId](const QString& path) {
        if (model && model->track().id.value == trackId) {
            model->relink(path);
        }
    });
}

}  // namespace quelto::inspector
