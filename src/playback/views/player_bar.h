#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include "playback/playback_service.h"
#include "playback/playback_values.h"
#include "storage/track_record.h"
#include "ui/artwork_preview.h"

class QSlider;

namespace quelto::analysis {
class WaveformScrubber;
}

namespace quelto::playback {

class BarText;
class IconToggle;
class NowPlayingBlock;
class PillToggle;
class PlayButton;
class ReadoutChip;
class TransportButton;

// The bar along the bottom of the main window: the loaded track, or when none is loaded the
// one track selected in the Library tab; previous, play/pause and next with the volume; six
// band-solo and three channel toggles; the figure chips; the waveform scrubber with the elapsed
// and remaining times and the section loop; repeat and shuffle.
//
// Every look follows the player's published state when it changes (stateChanged and the other
// change signals); a time tick only moves the playhead and the two time texts. The bar never
// writes the library: its actions go to the player or through the links. GUI thread only; the
// artwork decode and the peaks read run elsewhere, and a result that arrives after the shown
// track changed is dropped.
class PlayerBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 104;
    // How long after a commit the ticks stay ignored, in milliseconds.
    static constexpr int kSettleMs = 200;

    struct Links {
        // The library's record of a track (its names, figures and artwork path); none when the
        // library does not hold it.
        std::function<std::optional<storage::Track>(const QString& trackId)> findTrack;
        // The library list to play the selected track from, as one shared snapshot.
        std::function<PlaybackQueue()> libraryQueue;
        // The stored waveform peaks of a track, read off the GUI thread; none without peaks.
        std::function<QFuture<std::optional<QByteArray>>(const QString& trackId)> loadPeaks;
        // Changes whenever the library drops the track's stored peaks for new ones (an
        // analysis, a relink); unset: the peaks are read when the shown track changes.
        std::function<quint64(const QString& trackId)> peaksVersion;
        // The artwork file of a stored (library-relative) artwork path; empty when there is no
        // library folder.
        std::function<QString(const QString& artworkPath)> artworkFile;
        // The version of the library's stored row of the track (TrackList::rowVersion): it
        // changes with every write of the row, an import that rewrote the artwork file of a
        // file updated in place among them. Unset: 0.
        std::function<quint64(const QString& trackId)> rowVersion;
        // Changes whenever the library replaces or clears the track's artwork itself, also
        // within the second of the row's last write; unset: 0. The artwork is read again
        // whenever either version changes.
        std::function<quint64(const QString& trackId)> artworkVersion;
        // Reveals the track in the tables ("Show Playing Track").
        std::function<void(const QString& trackId)> showTrack;
    };

    PlayerBar(PlaybackService& playback, Links links, QWidget* parent = nullptr);
    ~PlayerBar() override;

    // The one track selected in the Library tab, or none.
    void setSelectedTrackId(const std::optional<QString>& trackId);
    // Reads the shown track's record again (the library changed).
    void refreshTrack();
    // Reads the stored band-solo ranges again and relabels the band toggles.
    void reloadBands();

    // --- what the bar shows, for tests and the gallery ---
    // The shown track's id: the loaded track's, else the selected one's; empty for none.
    QString displayTrackId() const;
    double scrubTime() const { return m_scrubTime; }
    bool isScrubbing() const { return m_isScrubbing; }
    // The thumbnail, at the artwork square's size; its preview decodes its own larger image.
    const std::optional<QImage>& artworkImage() const { return m_artwork; }
    const std::optional<QByteArray>& waveformPeaks() const { return m_peaks; }
    const QList<PlaybackBand>& soloBands() const { return m_bands; }
    QString titleText() const;
    QString artistText() const;

    NowPlayingBlock* nowPlaying() const { return m_nowPlaying; }
    TransportButton* previousButton() const { return m_previous; }
    PlayButton* playButton() const { return m_play; }
    TransportButton* nextButton() const { return m_next; }
    QSlider* volumeSlider() const { return m_volume; }
    PillToggle* bandToggle(int index) const { return m_bandToggles.at(static_cast<size_t>(index)); }
    // MONO, SIDE, PHONE.
    PillToggle* channelToggle(int index) const
    {
        return m_channelToggles.at(static_cast<size_t>(index));
    }
    IconToggle* repeatToggle() const { return m_repeat; }
    IconToggle* shuffleToggle() const { return m_shuffle; }
    analysis::WaveformScrubber* scrubber() const { return m_scrubber; }
    BarText* elapsedText() const { return m_elapsed; }
    BarText* remainingText() const { return m_remaining; }
    // Tempo, key, Camelot, loudness, attenuation, length.
    ReadoutChip* chip(int index) const { return m_chips.at(static_cast<size_t>(index)); }
    ui::ArtworkPreviewModifier* artworkPreview() const;

    // The scrubber's callbacks, as the user's drag calls them.
    void scrubTo(double seconds);
    void commitScrub(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Shown {
        QString id;
        std::optional<QString> title;
        QString filePath;
        std::optional<QString> artist;
        std::optional<double> bpm;
        std::optional<QString> musicalKey;
        std::optional<double> lufsIntegrated;
        std::optional<double> durationSeconds;
        std::optional<QString> artworkPath;
        quint64 rowVersion = 0;  // of the library's row the details were read from
    };

    QWidget* buildNowPlaying();
    QWidget* buildTransport();
    QWidget* buildMonitoring();
    QWidget* buildMiddle();
    QWidget* buildRight();

    std::optional<Shown> lookUpShown() const;
    void refreshState();
    void refreshToggles();
    void refreshChips();
    void refreshScrubber();
    void refreshVolume();
    void applyBandLabels();
    void setScrubTime(double seconds);
    void onTick(double seconds);
    void onCurrentTrackChanged();
    void startLoads();
    void startArtworkLoad();
    // The shown track, its artwork path, its row's version and the artwork's version.
    QString artworkKey() const;
    // The shown track's peaks; `keepShown`: the old waveform stays until the new one comes
    // (the same track's peaks read again), else it goes at once.
    void startPeaksLoad(quint64 generation, bool keepShown);
    quint64 peaksVersion() const;
    void playPause();
    void showPlayingTrack();

    PlaybackService& m_playback;
    Links m_links;

    std::optional<QString> m_selectedId;
    std::optional<Shown> m_shown;
    QString m_loadedForId;  // the id the artwork and peaks were last asked for
    QString m_currentId;    // the loaded track's id, as last seen
    quint64 m_loadGeneration = 0;
    quint64 m_peaksVersion = 0;  // the library's version of the peaks last asked for
    QString m_artworkKey;  // what the artwork was last asked for
    quint64 m_artworkGeneration = 0;
    double m_scrubTime = 0;
    bool m_isScrubbing = false;
    std::optional<QImage> m_artwork;
    std::optional<QByteArray> m_peaks;
    QList<PlaybackBand> m_bands;

    NowPlayingBlock* m_nowPlaying = nullptr;
    TransportButton* m_previous = nullptr;
    PlayButton* m_play = nullptr;
    TransportButton* m_next = nullptr;
    QSlider* m_volume = nullptr;
    std::array<PillToggle*, 6> m_bandToggles{};
    std::array<PillToggle*, 3> m_channelToggles{};
    IconToggle* m_repeat = nullptr;
    IconToggle* m_shuffle = nullptr;
    analysis::WaveformScrubber* m_scrubber = nullptr;
    BarText* m_elapsed = nullptr;
    BarText* m_remaining = nullptr;
    std::array<ReadoutChip*, 6> m_chips{};
};

// The bar's first block: the 40 px artwork (or its placeholder) and the title and artist. One
// click target for "Show Playing Track", except the artwork image, whose click opens its
// preview.
class NowPlayingBlock final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 220;
    static constexpr int kLeftPadding = 16;
    static constexpr int kArtworkSide = 40;

    explicit NowPlayingBlock(QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& artist, bool shown);
    // The thumbnail, decoded to fill the artwork square, and where its preview's larger image
    // comes from.
    void setArtwork(const std::optional<QImage>& image,
                    ui::ArtworkPreviewModifier::Source preview = {});
    // The device pixels the thumbnail fills.
    QSize artworkPixels() const;
    QString title() const { return m_title; }
    QString artist() const { return m_artist; }
    QWidget* artwork() const { return m_artworkView; }
    ui::ArtworkPreviewModifier* preview() const { return m_preview; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_title;
    QString m_artist;
    bool m_shown = false;
    QWidget* m_artworkView;
    ui::ArtworkPreviewModifier* m_preview;
    bool m_pressed = false;
};

}  // namespace quelto::playback
