/*
 * Builds the player bar once and then keeps it in step with the playback service. User actions
 * mostly call the service, and its signals come back through refreshState, which picks the track
 * to show, starts loads when that track or its versions changed, and updates buttons, chips,
 * scrubber and volume. Volume, loop and time signals take shorter paths of their own. Artwork and
 * waveform peaks arrive asynchronously, each guarded by a generation counter, so a late result for
 * an earlier track is dropped. While m_isScrubbing is set, playback ticks do not move the
 * playhead.
 */
#include "playback/views/player_bar.h"

#include <cmath>

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "analysis/views/waveform_scrubber.h"
#include "platform/letter_case.h"
#include "playback/playback_readouts.h"
#include "playback/views/player_bar_controls.h"
#include "playback/views/player_bar_texts.h"
#include "storage/artwork_cache.h"
#include "ui/accessibility.h"
#include "ui/artwork_preview.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/views/text_styles.h"

namespace quelto::playback {

namespace {

using namespace Qt::StringLiterals;
namespace texts = bar_texts;

constexpr int kTransportWidth = 140;
constexpr int kDiscGap = 28;  // between the transport buttons' discs
constexpr int kVolumeWidth = 80;
// The slider works in whole steps while the service takes a fraction, so step 250 stands for a
// volume of 0.25.
constexpr int kVolumeSteps = 1000;
// Equals kElapsedWidth plus kRowSpacing (36 + 6), which is where ScrubberRow starts the waveform,
// so the readouts line up with its left edge. Change the three together.
constexpr int kReadoutIndent = 42;
constexpr int kElapsedWidth = 36;
constexpr int kRemainingWidth = 40;
constexpr int kRowSpacing = 6;
constexpr int kLoopShuffleSize = 60;
constexpr int kEdgePadding = 16;

// Indexes into m_chips. buildMiddle adds the chips in index order, so this is also their order
// from left to right.
enum Chip { Tempo, Key, Camelot, Loudness, Attenuation, Length };

QVBoxLayout* column(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignCenter);
    return layout;
}

// Unlike column(), this layout has no owner yet. The caller must add it to another layout, which
// takes ownership of it and gives its widgets their parent.
QHBoxLayout* row(int spacing)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignCenter);
    return layout;
}

// A symbol in the caption size, textSecondary: the volume row's speakers.
class SymbolText final : public QWidget {
public:
    SymbolText(const QString& symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol)
    {
        setFixedSize(14, 14);
        // The slider between the two symbols carries the accessible name, so the symbols would add
        // nothing for a screen reader.
        ui::hideFromAccessibility(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        ui::symbols::draw(painter, QRectF(rect()), m_symbol, ui::schemeFor(this)->textSecondary,
                          ui::symbols::pixelSizeFor(ui::text_styles::caption()));
    }

private:
    QString m_symbol;
};

// The 40 px artwork: the image filling a rounded square, or the placeholder.
class ArtworkSquare final : public QWidget {
public:
    explicit ArtworkSquare(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(NowPlayingBlock::kArtworkSide, NowPlayingBlock::kArtworkSide);
    }

    void setImage(const std::optional<QImage>& image)
    {
        m_image = image;
        // paintEvent rescales only when this is null or has another size. Without the reset, a new
        // image would keep showing the previous cover.
        m_scaled = QImage();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::SchemePtr scheme = ui::schemeFor(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 4, 4);
        if (!m_image) {
            painter.fillPath(square, scheme->bgSurface2);
            ui::symbols::draw(painter, QRectF(rect()), u"music.note", scheme->textTertiary,
                              ui::symbols::pixelSizeFor(ui::text_styles::caption2()));
            return;
        }
        // Scaled once per image: filled (aspect kept), the overflow cut off.
        const qreal ratio = devicePixelRatioF();
        // The size is in device pixels: at a ratio of 2 the 40-wide square needs 80. A move to a
        // screen with another ratio changes the size, and the check below then scales again.
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (m_scaled.isNull() || m_scaled.size() != pixels) {
            const QImage filled =
                m_image->scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            // Cuts equal strips from both sides. A 120 by 80 result for an 80 by 80 square is
            // copied from x = (120 - 80) / 2 = 20 and y = 0.
            m_scaled = filled.copy((filled.width() - pixels.width()) / 2,
                                   (filled.height() - pixels.height()) / 2, pixels.width(),
                                   pixels.height());
            // With the ratio set, the image is drawn at its logical size. Its size() still counts
            // device pixels, which the comparison above relies on.
            m_scaled.setDevicePixelRatio(ratio);
        }
        painter.setClipPath(square);
        painter.drawImage(QPointF(0, 0), m_scaled);
    }

private:
    std::optional<QImage> m_image;
    QImage m_scaled;
};

// The scrubber row: elapsed time (36, right-aligned), the scrubber, remaining time (40,
// left-aligned), 6 apart. The scrubber reaches kSideMargin past its waveform on both sides,
// so it is placed that much wider than the gap it fills.
class ScrubberRow final : public QWidget {
public:
    ScrubberRow(BarText* elapsed, analysis::WaveformScrubber* scrubber, BarText* remaining,
                QWidget* parent)
        : QWidget(parent), m_elapsed(elapsed), m_scrubber(scrubber), m_remaining(remaining)
    {
        for (QWidget* child : {static_cast<QWidget*>(elapsed), static_cast<QWidget*>(scrubber),
                               static_cast<QWidget*>(remaining)}) {
            // resizeEvent places the three in this row's coordinates, so they must be its
            // children, whatever parent they were created with.
            child->setParent(this);
        }
        setFixedHeight(analysis::WaveformScrubber::kHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Leaves at least 40 for the waveform: 36 + 40 + 12 + 40 = 128.
        setMinimumWidth(kElapsedWidth + kRemainingWidth + 2 * kRowSpacing + 40);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int h = height();
        const int margin = analysis::WaveformScrubber::kSideMargin;
        m_elapsed->setGeometry(0, 0, kElapsedWidth, h);
        const int waveLeft = kElapsedWidth + kRowSpacing;
        // At a width of 300 this gives 300 - 36 - 40 - 12 = 212. The waveform then runs from 42 to
        // 254, and the remaining time from 260 to the right edge. The clamp keeps a very narrow
        // row from producing a negative width.
        const int waveWidth =
            std::max(0, width() - kElapsedWidth - kRemainingWidth - 2 * kRowSpacing);
        m_scrubber->setGeometry(waveLeft - margin, 0, waveWidth + 2 * margin, h);
        m_remaining->setGeometry(waveLeft + waveWidth + kRowSpacing, 0, kRemainingWidth, h);
    }

private:
    BarText* m_elapsed;
    analysis::WaveformScrubber* m_scrubber;
    BarText* m_remaining;
};

QString repeatSymbol(RepeatMode mode)
{
    // Off and All share a symbol; the button's checked state, set in refreshToggles, tells them
    // apart.
    switch (mode) {
    case RepeatMode::Section:
        return u"arrow.2.squarepath"_s;
    case RepeatMode::Track:
        return u"repeat.1"_s;
    case RepeatMode::Off:
    case RepeatMode::All:
        break;
    }
    return u"repeat"_s;
}

QString repeatHelp(RepeatMode mode)
{
    switch (mode) {
    case RepeatMode::Off:
        return texts::kLoopOff.toString();
    case RepeatMode::Section:
        return texts::kLoopSection.toString();
    case RepeatMode::Track:
        return texts::kLoopTrack.toString();
    case RepeatMode::All:
        return texts::kLoopList.toString();
    }
    return {};
}

struct ChannelToggleSpec {
    ChannelMode mode;
    QStringView label;
    QStringView help;
};
// A position in this table is also the position in m_channelToggles: buildMonitoring fills the
// array in this order and refreshToggles compares modes by index.
constexpr ChannelToggleSpec kChannelToggles[] = {
    {ChannelMode::Mono, texts::kMono, texts::kMonoHelp},
    {ChannelMode::Side, texts::kSide, texts::kSideHelp},
    {ChannelMode::Phone, texts::kPhone, texts::kPhoneHelp},
};

// "MONO" as "Mono".
QString capitalised(QStringView label)
{
    return lowerCasedWithCapitals(label, [](qsizetype at, char32_t) { return at == 0; });
}

}  // namespace

// --- now playing ---

NowPlayingBlock::NowPlayingBlock(QWidget* parent)
    : QWidget(parent), m_artworkView(new ArtworkSquare(this))
{
    setFixedWidth(kLeftPadding + kWidth);
    setToolTip(texts::kShowPlayingTrack.toString());
    setAccessibleName(texts::kShowPlayingTrack.toString());
    ui::addPointingHandCursor(this);
    m_artworkView->move(kLeftPadding, 0);
    m_preview = new ui::ArtworkPreviewModifier(m_artworkView);
}

void NowPlayingBlock::setTexts(const QString& title, const QString& artist, bool shown)
{
    // refreshState calls this for each state change, so unchanged texts return before they cost a
    // repaint.
    if (title == m_title && artist == m_artist && shown == m_shown) {
        return;
    }
    m_title = title;
    m_artist = artist;
    m_shown = shown;
    setAccessibleDescription(shown ? title + u", "_s + artist : QString());
    update();
}

void NowPlayingBlock::setArtwork(const std::optional<QImage>& image,
                                 ui::ArtworkPreviewModifier::Source preview)
{
    // The constructor made this widget as an ArtworkSquare, which is what makes the static cast
    // valid.
    static_cast<ArtworkSquare*>(m_artworkView)->setImage(image);
    m_preview->setImage(image, std::move(preview));
}

QSize NowPlayingBlock::artworkPixels() const
{
    // Rounded up, so that the decoded image has no fewer pixels than the square to fill: 40 at a
    // ratio of 1.33 is 53.2 and becomes 54.
    const int side = static_cast<int>(std::ceil(kArtworkSide * m_artworkView->devicePixelRatioF()));
    return {side, side};
}

void NowPlayingBlock::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_artworkView->move(kLeftPadding, (height() - kArtworkSide) / 2);
}

void NowPlayingBlock::paintEvent(QPaintEvent*)
{
    if (!m_shown) {
        return;
    }
    const ui::SchemePtr scheme = ui::schemeFor(this);
    QPainter painter(this);
    const int left = kLeftPadding + kArtworkSide + 10;
    const int width = this->width() - left - 4;
    const QFont titleFont = ui::text_styles::callout(QFont::Medium);
    const QFont artistFont = ui::text_styles::caption();
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics artistMetrics(artistFont);
    // Both lines and the gap of 2 are centred as one block, which puts the text level with the
    // artwork that resizeEvent centres.
    const int total = titleMetrics.height() + 2 + artistMetrics.height();
    const int top = (height() - total) / 2;
    painter.setFont(titleFont);
    painter.setPen(scheme->textPrimary);
    painter.drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, width));
    painter.setFont(artistFont);
    painter.setPen(scheme->textSecondary);
    painter.drawText(QRect(left, top + titleMetrics.height() + 2, width, artistMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     artistMetrics.elidedText(m_artist, Qt::ElideRight, width));
}

void NowPlayingBlock::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    // Presses of other buttons are left unaccepted, so Qt passes them on to the parent widget.
    event->setAccepted(m_pressed);
}

void NowPlayingBlock::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the press and the release inside the block; dragging off before letting go
    // cancels it.
    if (event->button() == Qt::LeftButton && m_pressed && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
    }
    m_pressed = false;
}

// --- the bar ---

PlayerBar::PlayerBar(PlaybackService& playback, Links links, QWidget* parent)
    : QWidget(parent), m_playback(playback), m_links(std::move(links))
{
    setFixedHeight(kHeight);
    setAutoFillBackground(false);
    m_bands = m_playback.soloBands();
    // Taken before the first refreshState, which would otherwise see a playing track as a change
    // of track.
    m_currentId = m_playback.currentTrackId();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildNowPlaying());
    layout->addWidget(new BarDivider(this));
    layout->addWidget(buildTransport());
    layout->addWidget(new BarDivider(this));
    layout->addWidget(buildMonitoring());
    layout->addWidget(new BarDivider(this));
    // The middle block alone has a stretch factor, so it takes up the width left over by the
    // others.
    layout->addWidget(buildMiddle(), 1);
    layout->addWidget(new BarDivider(this));
    layout->addWidget(buildRight());
    layout->addSpacing(kEdgePadding);

    // A change of state or track runs the full refresh. The loop, volume and time signals below
    // update their own part, which spares a library lookup on each tick.
    connect(&m_playback, &PlaybackControls::stateChanged, this, &PlayerBar::refreshState);
    connect(&m_playback, &PlaybackControls::currentTrackIdChanged, this, &PlayerBar::refreshState);
    connect(&m_playback, &PlaybackService::loopRegionChanged, this, &PlayerBar::refreshScrubber);
    connect(&m_playback, &PlaybackService::volumeChanged, this, &PlayerBar::refreshVolume);
    connect(&m_playback, &PlaybackService::timeUpdated, this, &PlayerBar::onTick);

    applyBandLabels();
    refreshState();
    // The bar may be created in the middle of a track, so the playhead starts at the service's
    // time instead of zero.
    setScrubTime(m_playback.hasCurrentTrack() ? m_playback.currentTime() : 0);
}

PlayerBar::~PlayerBar() = default;

QWidget* PlayerBar::buildNowPlaying()
{
    m_nowPlaying = new NowPlayingBlock(this);
    connect(m_nowPlaying, &NowPlayingBlock::clicked, this, &PlayerBar::showPlayingTrack);
    return m_nowPlaying;
}

QWidget* PlayerBar::buildTransport()
{
    auto* block = new QWidget(this);
    block->setFixedWidth(kTransportWidth);
    QVBoxLayout* layout = column(block, kRowSpacing);

    QHBoxLayout* buttons = row(0);
    m_previous = new TransportButton(u"backward.fill"_s, texts::kPreviousTrack.toString(), block);
    m_play = new PlayButton(block);
    m_next = new TransportButton(u"forward.fill"_s, texts::kNextTrack.toString(), block);
    // The play ring reaches past its disc; the gap is kept between the discs.
    const int ringOverhang = (PlayButton::kRing - PlayButton::kDisc) / 2;
    buttons->addWidget(m_previous);
    buttons->addSpacing(kDiscGap - ringOverhang);
    buttons->addWidget(m_play);
    buttons->addSpacing(kDiscGap - ringOverhang);
    buttons->addWidget(m_next);
    layout->addLayout(buttons);
    connect(m_previous, &QAbstractButton::clicked, &m_playback, &PlaybackService::playPrevious);
    connect(m_next, &QAbstractButton::clicked, &m_playback, &PlaybackService::playNext);
    connect(m_play, &QAbstractButton::clicked, this, &PlayerBar::playPause);

    QHBoxLayout* volume = row(kRowSpacing);
    m_volume = new QSlider(Qt::Horizontal, block);
    m_volume->setRange(0, kVolumeSteps);
    m_volume->setFixedWidth(kVolumeWidth);
    m_volume->setAccessibleName(texts::kVolume.toString());
    // Tab can reach the slider, but a click on it does not take the keyboard focus away from
    // another widget.
    m_volume->setFocusPolicy(Qt::TabFocus);
    ui::addPointingHandCursor(m_volume);
    // valueChanged follows mouse, keyboard and setValue alike, which is why refreshVolume blocks
    // the slider's signals while it sets the position.
    connect(m_volume, &QSlider::valueChanged, this, [this](int value) {
        m_playback.setVolume(static_cast<float>(value) / kVolumeSteps);
    });
    volume->addWidget(new SymbolText(u"speaker.fill"_s, block));
    volume->addWidget(m_volume);
    volume->addWidget(new SymbolText(u"speaker.wave.3.fill"_s, block));
    layout->addLayout(volume);
    return block;
}

QWidget* PlayerBar::buildMonitoring()
{
    auto* block = new QWidget(this);
    block->setAccessibleName(texts::kBandBlock.toString());
    QVBoxLayout* layout = column(block, 4);
    // Two rows of three: bands 0 to 2, then 3 to 5. The click handler captures the index by value,
    // as the loop variable is gone when it runs.
    for (int first : {0, 3}) {
        QHBoxLayout* bands = row(4);
        for (int i = first; i < first + 3; ++i) {
            auto* toggle = new PillToggle(block);
            connect(toggle, &QAbstractButton::clicked, this,
                    [this, i] { m_playback.toggleSoloBand(i); });
            m_bandToggles[static_cast<size_t>(i)] = toggle;
            bands->addWidget(toggle);
        }
        layout->addLayout(bands);
    }
    QHBoxLayout* channels = row(4);
    for (size_t i = 0; i < std::size(kChannelToggles); ++i) {
        const ChannelToggleSpec& spec = kChannelToggles[i];
        auto* toggle = new PillToggle(block);
        toggle->setLabel(spec.label.toString());
        toggle->setTexts(spec.help.toString(), capitalised(spec.label));
        connect(toggle, &QAbstractButton::clicked, this,
                [this, mode = spec.mode] { m_playback.setChannelMode(mode); });
        m_channelToggles[i] = toggle;
        channels->addWidget(toggle);
    }
    layout->addLayout(channels);
    return block;
}

QWidget* PlayerBar::buildMiddle()
{
    auto* middle = new QWidget(this);
    auto* layout = new QVBoxLayout(middle);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowSpacing);
    layout->addStretch(1);

    QHBoxLayout* readouts = row(kRowSpacing);
    readouts->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    readouts->addSpacing(kReadoutIndent);
    for (size_t i = 0; i < m_chips.size(); ++i) {
        m_chips[i] = new ReadoutChip(middle);
        readouts->addWidget(m_chips[i]);
    }
    readouts->addStretch(1);
    layout->addLayout(readouts);

    const QFont timeFont = ui::theme::monospacedFont(11);
    m_elapsed = new BarText(timeFont, Qt::AlignRight, middle);
    m_remaining = new BarText(timeFont, Qt::AlignLeft, middle);
    m_scrubber = new analysis::WaveformScrubber(middle);
    // The callbacks are matched by position: drag, commit, loop start, loop end. A drag moves only
    // what the bar shows, and the commit performs the seek.
    m_scrubber->setCallbacks({
        [this](double t) { scrubTo(t); },
        [this](double t) { commitScrub(t); },
        [this](double t) { m_playback.setLoopStart(t); },
        [this](double t) { m_playback.setLoopEnd(t); },
    });
    // The hover label rises over the readout row, so it lives in the bar.
    m_scrubber->setHoverLabelParent(this);
    layout->addWidget(new ScrubberRow(m_elapsed, m_scrubber, m_remaining, middle));
    layout->addStretch(1);
    return middle;
}

QWidget* PlayerBar::buildRight()
{
    auto* block = new QWidget(this);
    block->setAccessibleName(texts::kToolsBlock.toString());
    QVBoxLayout* layout = column(block, 8);
    m_repeat = new IconToggle(block);
    connect(m_repeat, &QAbstractButton::clicked, &m_playback, &PlaybackService::cycleRepeatMode);
    m_shuffle = new IconToggle(block);
    m_shuffle->setSymbol(u"shuffle"_s);
    connect(m_shuffle, &QAbstractButton::clicked, this,
            [this] { m_playback.setShuffle(!m_playback.isShuffleOn()); });
    layout->addWidget(m_repeat, 0, Qt::AlignHCenter);
    layout->addWidget(new BarSeparator(qRound(0.8 * kLoopShuffleSize), block), 0, Qt::AlignHCenter);
    layout->addWidget(m_shuffle, 0, Qt::AlignHCenter);
    return block;
}

// --- state ---

void PlayerBar::setSelectedTrackId(const std::optional<QString>& trackId)
{
    if (trackId == m_selectedId) {
        return;
    }
    // The selection decides what is shown only while no track is loaded, but it also feeds the
    // Play button, so the whole state is refreshed.
    m_selectedId = trackId;
    refreshState();
}

void PlayerBar::refreshTrack() { refreshState(); }

void PlayerBar::reloadBands()
{
    // m_bands is a copy, so changed ranges reach the labels through this call.
    m_bands = m_playback.soloBands();
    applyBandLabels();
}

// An empty string stands for no shown track; the load check in refreshState and showPlayingTrack
// depend on that.
QString PlayerBar::displayTrackId() const { return m_shown ? m_shown->id : QString(); }

QString PlayerBar::titleText() const
{
    return m_shown ? playbackTitle(m_shown->title, m_shown->filePath) : QString();
}

QString PlayerBar::artistText() const
{
    return m_shown ? m_shown->artist.value_or(QString()) : QString();
}

ui::ArtworkPreviewModifier* PlayerBar::artworkPreview() const { return m_nowPlaying->preview(); }

std::optional<PlayerBar::Shown> PlayerBar::lookUpShown() const
{
    const auto fromRecord = [this](const storage::Track& t) {
        const quint64 version = m_links.rowVersion ? m_links.rowVersion(t.id.value) : 0;
        return Shown{t.id.value,        t.title,           t.filePath,    t.artist,
                     t.bpm,             t.musicalKey,      t.lufsIntegrated,
                     t.durationSeconds, t.artworkPath,     version};
    };
    // The choice runs in this order: the library record of the loaded track, the details last
    // shown for the same id, and the few fields the loaded track carries itself. The selected
    // track comes into play only when nothing is loaded. The record goes first because it also
    // supplies artist, tempo, key and artwork, which the fallback leaves unset.
    if (const std::optional<PlaybackTrack>& current = m_playback.currentTrack()) {
        if (m_links.findTrack) {
            if (const std::optional<storage::Track> record = m_links.findTrack(current->id)) {
                return fromRecord(*record);
            }
        }
        // The library's row is away for a while (a retried analysis takes it out of the list
        // until the run ends): the loaded track keeps the details last shown for it until the
        // row comes back with its new ones.
        if (m_shown && m_shown->id == current->id) {
            return m_shown;
        }
        Shown shown;
        shown.id = current->id;
        shown.title = current->title;
        shown.filePath = current->filePath;
        shown.lufsIntegrated = current->lufsIntegrated;
        shown.durationSeconds = current->durationSeconds;
        return shown;
    }
    if (m_selectedId && m_links.findTrack) {
        if (const std::optional<storage::Track> record = m_links.findTrack(*m_selectedId)) {
            return fromRecord(*record);
        }
    }
    return std::nullopt;
}

void PlayerBar::refreshState()
{
    const QString currentId = m_playback.currentTrackId();
    // This method also runs on changes that keep the track, such as a pause, so the playhead goes
    // back to zero only for a different id.
    if (currentId != m_currentId) {
        m_currentId = currentId;
        setScrubTime(0);
    }
    // Must come before the checks below, since titleText, displayTrackId, artworkKey and
    // peaksVersion read m_shown.
    m_shown = lookUpShown();
    m_nowPlaying->setTexts(titleText(), artistText(), m_shown.has_value());
    // A different track starts both loads and clears the old waveform. For the same track the
    // artwork key and the peaks version are checked separately, so a new cover does not reload the
    // waveform.
    if (displayTrackId() != m_loadedForId) {
        m_loadedForId = displayTrackId();
        startLoads();
    } else {
        if (artworkKey() != m_artworkKey) {
            startArtworkLoad();  // the shown track's artwork was replaced, added or cleared
        }
        if (m_shown && peaksVersion() != m_peaksVersion) {
            // Re-analysed, or relinked to other audio: the scrubber shows the new waveform.
            startPeaksLoad(++m_loadGeneration, true);
        }
    }

    const bool hasTrack = m_playback.hasCurrentTrack();
    // With nothing loaded, Play stays available for a selected track that the library can find,
    // because playPause then starts that one.
    const bool canPlay = hasTrack || (m_shown.has_value() && m_selectedId.has_value());
    m_previous->setEnabled(m_playback.hasActiveTrack());
    m_next->setEnabled(m_playback.hasActiveTrack());
    m_play->setEnabled(canPlay);
    const bool playing = m_playback.isPlaying();
    m_play->setLook(playing ? u"pause.fill"_s : u"play.fill"_s, canPlay);
    m_play->setAccessibleName(playing ? texts::kPause.toString() : texts::kPlay.toString());

    refreshToggles();
    refreshChips();
    refreshScrubber();
    refreshVolume();
}

void PlayerBar::refreshToggles()
{
    const bool hasTrack = m_playback.hasCurrentTrack();
    const QSet<int> solo = m_playback.soloBandIndices();
    for (size_t i = 0; i < m_bandToggles.size(); ++i) {
        m_bandToggles[i]->setChecked(solo.contains(static_cast<int>(i)));
        m_bandToggles[i]->setEnabled(hasTrack);
    }
    const ChannelMode channel = m_playback.channelMode();
    for (size_t i = 0; i < m_channelToggles.size(); ++i) {
        // The service holds a single mode, so at most one pill is checked, and ChannelMode::Normal
        // checks none.
        m_channelToggles[i]->setChecked(channel == kChannelToggles[i].mode);
        m_channelToggles[i]->setEnabled(hasTrack);
    }
    const RepeatMode repeat = m_playback.repeatMode();
    m_repeat->setSymbol(repeatSymbol(repeat));
    m_repeat->setChecked(repeat != RepeatMode::Off);
    m_repeat->setEnabled(hasTrack);
    m_repeat->setTexts(repeatHelp(repeat), repeatHelp(repeat));

    const bool oneTrackLoops = repeat == RepeatMode::Section || repeat == RepeatMode::Track;
    const bool shuffleOn = m_playback.isShuffleOn();
    m_shuffle->setChecked(shuffleOn);
    // Repeating a section or a single track leaves shuffle nothing to choose from, so the button
    // is disabled in those modes.
    m_shuffle->setEnabled(hasTrack && !oneTrackLoops);
    // The blocked text takes precedence over the on and off texts, so the help explains why the
    // button is disabled. The accessible name below still reports whether shuffle is on.
    const QString help = oneTrackLoops ? texts::kShuffleBlocked.toString()
                         : shuffleOn   ? texts::kShuffleList.toString()
                                       : texts::kShuffle.toString();
    m_shuffle->setTexts(help, shuffleOn ? texts::kShuffleOn.toString() : texts::kShuffle.toString());
}

void PlayerBar::applyBandLabels()
{
    for (size_t i = 0; i < m_bandToggles.size(); ++i) {
        // If there are fewer bands than pills, the spare pills are labelled from a default band,
        // which avoids reading past the end of the list.
        const PlaybackBand band =
            i < static_cast<size_t>(m_bands.size()) ? m_bands[static_cast<qsizetype>(i)] : PlaybackBand{};
        const QString label = bandLabel(band);
        m_bandToggles[i]->setLabel(label);
        m_bandToggles[i]->setTexts(
            texts::kSoloPrefix.toString() + label + texts::kSoloHelpSuffix.toString(),
            texts::kSoloPrefix.toString() + label + texts::kSoloNameSuffix.toString());
    }
}

void PlayerBar::refreshChips()
{
    ReadoutInputs inputs;
    if (m_shown) {
        inputs = {m_shown->bpm, m_shown->musicalKey, m_shown->lufsIntegrated,
                  m_shown->durationSeconds, 0};
    }
    // The attenuation belongs to the sound being played and not to the track's record, so it comes
    // from the service and is 0 for a track that is merely selected.
    inputs.attenuationDb = m_playback.hasCurrentTrack() ? m_playback.loudnessAttenuationDb() : 0;
    const Readouts figures = readoutsFor(inputs);
    m_chips[Tempo]->setTexts(figures.tempo, texts::kUnitBpm.toString());
    m_chips[Key]->setTexts(figures.key);
    m_chips[Camelot]->setTexts(figures.camelot);
    m_chips[Loudness]->setTexts(figures.loudness, texts::kUnitLufs.toString());
    // This chip disappears when there is no figure to show; the other five keep their place and
    // just receive their texts.
    m_chips[Attenuation]->setVisible(figures.attenuation.has_value());
    if (figures.attenuation) {
        m_chips[Attenuation]->setTexts(*figures.attenuation, texts::kUnitDb.toString());
    }
    m_chips[Length]->setTexts(figures.length);
}

void PlayerBar::refreshScrubber()
{
    // A negative or NaN duration fails the comparison and becomes 0, which also disables scrubbing
    // below.
    const double duration = m_playback.duration() > 0 ? m_playback.duration() : 0;
    m_scrubber->setDuration(duration);
    m_scrubber->setScrubEnabled(m_playback.hasCurrentTrack() && duration > 0);
    const std::optional<LoopRegion>& region = m_playback.loopRegion();
    // A stored region is handed over in each repeat mode; the last argument says whether section
    // repeat is on.
    m_scrubber->setLoop(region ? std::optional<analysis::WaveformScrubber::Loop>(
                                     analysis::WaveformScrubber::Loop{region->start, region->end})
                               : std::nullopt,
                        m_playback.repeatMode() == RepeatMode::Section);
    setScrubTime(m_scrubTime);  // the duration moves the playhead and the remaining time
}

void PlayerBar::refreshVolume()
{
    // Rounding brings a step that was divided by kVolumeSteps back to itself, even if the float
    // lands slightly below it. Truncating could drop the handle by one step.
    const int value = static_cast<int>(std::lround(m_playback.volume() * kVolumeSteps));
    if (m_volume->value() != value) {
        const QSignalBlocker quiet(m_volume);  // no echo back to the player
        m_volume->setValue(value);
    }
}

void PlayerBar::setScrubTime(double seconds)
{
    m_scrubTime = seconds;
    const double duration = m_playback.duration();
    // 90 seconds into a 240 second track give 0.375 and leave 150 seconds. A duration of 0 must
    // not be divided by, and the clamp below keeps the remaining time from going negative when the
    // time overshoots the duration.
    m_scrubber->setProgress(duration > 0 ? seconds / duration : 0);
    m_elapsed->setText(formatPlaybackTime(seconds));
    m_remaining->setText(u"-"_s + formatPlaybackTime(std::max(duration - seconds, 0.0)));
}

void PlayerBar::onTick(double seconds)
{
    if (!m_isScrubbing) {
        setScrubTime(seconds);
    }
}

void PlayerBar::scrubTo(double seconds)
{
    // The sound keeps playing where it was; only the display follows the drag. The flag is cleared
    // by the timer in commitScrub, so a drag has to end in a commit before ticks move the playhead
    // again.
    m_isScrubbing = true;
    setScrubTime(seconds);
}

void PlayerBar::commitScrub(double seconds)
{
    // Set here as well, so that a commit without a preceding drag is covered. Ticks still carrying
    // the time from before the seek would otherwise pull the playhead back, so they are ignored
    // for kSettleMs.
    m_isScrubbing = true;
    setScrubTime(seconds);
    m_playback.seek(seconds);
    // Each commit ends its own settling; a later commit does not extend an earlier one.
    QTimer::singleShot(kSettleMs, this, [this] { m_isScrubbing = false; });
}

void PlayerBar::startLoads()
{
    startArtworkLoad();
    // Raising the counter makes a peaks load that is still running for the previous track out of
    // date.
    startPeaksLoad(++m_loadGeneration, false);
}

quint64 PlayerBar::peaksVersion() const
{
    // Without a shown track or a version link this is 0 each time, so the comparison in
    // refreshState asks for no reload.
    return m_shown && m_links.peaksVersion ? m_links.peaksVersion(m_shown->id) : 0;
}

QString PlayerBar::artworkKey() const
{
    if (!m_shown) {
        return {};
    }
    // The row's version follows every write of the row, an update in place whose import
    // rewrote the artwork file under the same name among them; the artwork's own version
    // follows the library's artwork edits, also one within the second of the last write.
    const quint64 artwork = m_links.artworkVersion ? m_links.artworkVersion(m_shown->id) : 0;
    return m_shown->id + u'|' + m_shown->artworkPath.value_or(QString()) + u'|' +
           QString::number(m_shown->rowVersion) + u'|' + QString::number(artwork);
}

void PlayerBar::startArtworkLoad()
{
    // Noted at the start and not on completion, so a refreshState during the decode sees an equal
    // key and does not start a second load.
    m_artworkKey = artworkKey();
    // Raised before the check for a missing file, so that an earlier decode still running cannot
    // bring back its cover after the artwork was cleared.
    const quint64 generation = ++m_artworkGeneration;
    const bool hasArtwork =
        m_shown && m_shown->artworkPath && !m_shown->artworkPath->isEmpty() && m_links.artworkFile;
    const QString file = hasArtwork ? m_links.artworkFile(*m_shown->artworkPath) : QString();
    if (file.isEmpty()) {
        m_artwork.reset();
        m_nowPlaying->setArtwork(m_artwork);
        return;
    }
    // Only the 40 px square is decoded now: a start decodes nothing it does not show (a
    // full-size cover takes tens of milliseconds of a processor the sound's start wants). The
    // preview decodes its larger image when it is opened. The earlier image stays until this
    // one is ready.
    const auto decode = [file](const QSize& pixels) {
        // The file name is captured by value because this function is also handed to the preview,
        // which may call it long after this method has returned.
        return library::decodeArtworkFileAsync(file, pixels);
    };
    auto* watcher = new QFutureWatcher<QImage>(this);
    // Connected before setFuture, as Qt advises, so that a future that finishes quickly is not
    // missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, decode] {
        // Scheduled before the generation check so that outdated watchers are freed too. The
        // deletion waits for the event loop, so result() can still be read below.
        watcher->deleteLater();
        if (generation != m_artworkGeneration) {
            return;  // another track or another artwork is shown now
        }
        const QImage image = watcher->result();
        // A null image means the file could not be decoded, and the placeholder is shown instead.
        m_artwork = image.isNull() ? std::nullopt : std::optional<QImage>(image);
        m_nowPlaying->setArtwork(m_artwork, decode);
    });
    watcher->setFuture(decode(m_nowPlaying->artworkPixels()));
}

void PlayerBar::startPeaksLoad(quint64 generation, bool keepShown)
{
    // Noted at the start, so that refreshes during the load do not ask for the same version again.
    m_peaksVersion = peaksVersion();
    // With keepShown the old waveform of the same track stays visible until the new one arrives,
    // which avoids a blank scrubber after a new analysis.
    if (!keepShown) {
        m_peaks.reset();  // another track's waveform goes at once
        m_scrubber->setPeaks(std::nullopt);
    }
    if (!m_shown || !m_links.loadPeaks) {
        return;
    }
    using Peaks = std::optional<QByteArray>;
    auto* watcher = new QFutureWatcher<Peaks>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // The caller raised the counter and passed its new value along. A mismatch here means that
        // a later load has started, and its result is the one to show.
        if (generation != m_loadGeneration) {
            return;
        }
        // A load that yields nothing clears the scrubber, a waveform kept until now included.
        m_peaks = watcher->result();
        m_scrubber->setPeaks(m_peaks);
    });
    watcher->setFuture(m_links.loadPeaks(m_shown->id));
}

void PlayerBar::playPause()
{
    // A loaded track takes precedence: the button then pauses or resumes it, even when another
    // track is selected.
    if (m_playback.hasCurrentTrack()) {
        m_playback.togglePlayPause();
        return;
    }
    if (!m_selectedId || !m_links.findTrack) {
        return;
    }
    // Looked up afresh, because the service needs a track built from the library record and the
    // row may have gone since the last refresh.
    const std::optional<storage::Track> record = m_links.findTrack(*m_selectedId);
    if (!record) {
        return;
    }
    const PlaybackTrack track = PlaybackTrack::from(*record);
    PlaybackQueue queue = m_links.libraryQueue ? m_links.libraryQueue() : PlaybackQueue();
    // Without a library queue, the track becomes a queue of its own, so play() still receives one.
    if (!queue) {
        queue = makeQueue(std::vector<PlaybackTrack>{track});
    }
    m_playback.play(track, std::move(queue), false, 1, {});
}

void PlayerBar::showPlayingTrack()
{
    // The id is that of the track on display, so with nothing loaded a click leads to the selected
    // track.
    const QString id = displayTrackId();
    if (!id.isEmpty() && m_links.showTrack) {
        m_links.showTrack(id);
    }
}

void PlayerBar::paintEvent(QPaintEvent*)
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    // The automatic background fill is off, so the bar paints its own canvas colour here.
    QPainter(this).fillRect(rect(), scheme->bgCanvas);
    QPalette palette = m_volume->palette();
    // Setting a palette asks for another repaint of the slider, so it is done only when the accent
    // really differs. Checking here lets the slider follow a change of theme with the next paint.
    if (palette.color(QPalette::Highlight) != scheme->accent) {
        palette.setColor(QPalette::Highlight, scheme->accent);
        m_volume->setPalette(palette);
    }
}

}  // namespace quelto::playback
