/*
 * Builds the inspector panel as one widget tree and keeps its title in step with the model. The
 * constructor creates the model first and hands it by reference to the sections, so they work on
 * one shared state and not on copies of the track. A track enters through setTrack(), goes to the
 * model, and comes back as a signal that refreshes the header. The model also reports file
 * problems by signal, and the panel turns these into notices. Hiding the panel writes out notes
 * that still wait for their delayed save.
 */
#include "inspector/views/track_inspector_view.h"

#include <cmath>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "inspector/inspector_texts.h"
#include "inspector/views/analysis_section.h"
#include "inspector/views/artwork_well.h"
#include "inspector/views/file_details_section.h"
#include "inspector/views/frequency_profile_section.h"
#include "inspector/views/label_matches_section.h"
#include "inspector/views/inspector_parts.h"
#include "inspector/views/metadata_form.h"
#include "inspector/views/notes_section.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/views/confirmation_alert.h"
#include "ui/views/paragraph_label.h"
#include "ui/wheel_guard.h"

namespace quelto::inspector {

namespace {

// The artwork is decoded at the size the well shows it, in device pixels of the sharpest screen.
TrackInspectorModel::Links decodedForTheWell(TrackInspectorModel::Links links)
{
    // Rounded up, so that a fractional pixel ratio never leaves the picture a pixel short. The
    // ratio is read once, when the view is built.
    const int side =
        static_cast<int>(std::ceil(ArtworkWell::kSide * qApp->devicePixelRatio()));
    links.artworkPixels = QSize(side, side);
    return links;
}

}  // namespace

// The initialisers move just two members out of `links`, the model's part and onClose. The section
// actions stay intact until the body passes them to NotesSection.
TrackInspectorView::TrackInspectorView(Links links, QWidget* parent)
    : QWidget(parent),
      m_model(new TrackInspectorModel(decodedForTheWell(std::move(links.model)), this)),
      m_onClose(std::move(links.onClose))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);

    // Header: the stored title (not the form's draft) and the close button.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->setAlignment(Qt::AlignTop);
    m_title = new ui::WrappingLabel(this);  // a title without spaces breaks, not the panel
    QFont headline = ui::theme::font13Semibold();
    m_title->setFont(headline);
    // Caps the header at two lines of text, however long the title is.
    m_title->setMaximumHeight(QFontMetrics(headline).lineSpacing() * 2);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->addWidget(m_title, 1, Qt::AlignTop);
    m_close = makeSymbolButton(QStringLiteral("xmark"), 16, texts::kCloseHelp.toString(), this);
    header->addWidget(m_close, 0, Qt::AlignTop);
    // Without a handler the click does nothing. The panel does not hide itself; that is left to
    // the host.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_onClose) {
            m_onClose();
        }
    });
    panel->addLayout(header);
    panel->addWidget(new Divider(this));

    m_scroll = new QScrollArea(this);
    // The content takes the viewport's width, which matters because the horizontal bar is switched
    // off and nothing wider could be scrolled to.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::keepWheelForScrolling(m_scroll);
    // The panel only scrolls: a click on it, or on a button that takes no click focus (a chip's
    // remove button), leaves the keyboard where the user had it.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(m_scroll);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_artwork = new ArtworkWell(*m_model, content);
    auto* wellRow = new QWidget(content);
    auto* wellLine = new QHBoxLayout(wellRow);
    wellLine->setContentsMargins(0, 16, 0, 16);
    // Equal stretches on both sides keep the well centred at whatever width the panel has.
    wellLine->addStretch(1);
    wellLine->addWidget(m_artwork);
    wellLine->addStretch(1);
    m_column->addWidget(wellRow);

    m_form = new MetadataForm(*m_model, content);
    m_column->addWidget(m_form);
    m_column->addWidget(new Divider(content));
    m_analysis = new AnalysisSection(*m_model, content);
    m_column->addWidget(m_analysis);
    m_column->addWidget(new Divider(content));
    m_profile = new FrequencyProfileSection(*m_model, content);
    m_column->addWidget(m_profile);
    m_matches = new LabelMatchesSection(*m_model, content);
    m_column->addWidget(m_matches);
    m_column->addWidget(new Divider(content));

    // "My notes": rating, own work, notes, tags, then the store links.
    m_notesBar = new SectionTitleBar(texts::kMyNotes.toString(),
                                     texts::kMyNotesHelp.toString(),
                                     nullptr, content);
    m_column->addWidget(m_notesBar);
    m_notes = new NotesSection(*m_model, std::move(links.links), content);
    // The links section is created by NotesSection; this pointer is a shortcut to it, not a second
    // owner.
    m_links = m_notes->links();
    m_column->addWidget(m_notes);
    m_column->addWidget(new Divider(content));
    m_files = new FileDetailsSection(*m_model, content);
    m_column->addWidget(m_files);
    // Takes up the spare height when the panel is taller than its content, so the sections stay
    // packed at the top.
    m_column->addStretch(1);

    // Called once the column has its layout and widgets, as QScrollArea expects. The scroll area
    // owns the content from here on.
    m_scroll->setWidget(content);
    panel->addWidget(m_scroll, 1);

    connect(m_model, &TrackInspectorModel::fileMissing, this, [this] {
        ui::openNotice(this, {texts::kFileNotFoundTitle.toString(),
                              texts::kFileNotFoundMessage.toString(), texts::kOk.toString()});
    });
    // The reason for the refusal comes ready worded from the model and is shown as it is.
    connect(m_model, &TrackInspectorModel::relinkRefused, this, [this](const QString& message) {
        ui::openNotice(this, {texts::kCantUseFileTitle.toString(), message, texts::kOk.toString()});
    });
    // Both signals lead to the same slot, because the stored title can change while the same track
    // stays shown.
    connect(m_model, &TrackInspectorModel::trackSwitched, this, &TrackInspectorView::followTrack);
    connect(m_model, &TrackInspectorModel::trackRepublished, this, &TrackInspectorView::followTrack);
    // The signals were connected just now, so the first title has to be fetched by hand.
    followTrack();
}

TrackInspectorView::~TrackInspectorView() = default;

// Does not touch the title itself: the header changes when the model answers with trackSwitched or
// trackRepublished.
void TrackInspectorView::setTrack(const storage::Track& track) { m_model->setTrack(track); }

// A track without a title shows the placeholder text. A title that is present but empty is shown
// as it is.
void TrackInspectorView::followTrack()
{
    const std::optional<QString>& title = m_model->track().title;
    m_title->setPlainText(title ? *title : texts::kNoTitle.toString());
}

// Qt also sends this event when the window is minimised, so notes are written then too. The flush
// comes first, while the model still holds the pending text.
void TrackInspectorView::hideEvent(QHideEvent* event)
{
    m_model->flushNotesAutosave();
    QWidget::hideEvent(event);
}

}  // namespace quelto::inspector
