#pragma once

#include <chrono>

#include <QObject>
#include <QString>

namespace quelto::playback {

// The audio player underneath the playback service: one current item (a file being played),
// transport, zero-tolerance seeks with a completion, and reports of what the player does.
// Lives on the GUI thread and emits its signals there; whatever runs elsewhere (opening and
// decoding files, the audio output) reports back through them.
class AudioBackend : public QObject {
    Q_OBJECT
public:
    // What the player is doing, as it reports it.
    enum class Status { Paused, Waiting, Playing };
    // Why an item could not start.
    enum class OpenFailure { NoOutputDevice, Undecodable };
    Q_ENUM(Status)
    Q_ENUM(OpenFailure)

    using Clock = std::chrono::steady_clock;
    // For load(): no start is asked for yet. The item is made ready where it stands, and its
    // first play() is a start asked for when it is called.
    static constexpr Clock::time_point kNotAskedYet = Clock::time_point::max();

    using QObject::QObject;

    // Makes the file at `path` the current item and returns its id (ids are never reused). The
    // file is opened off the GUI thread; a failure comes back as openFailed(). `requestedAt` is
    // the moment the user asked for this file to play: the item's first play() is a start
    // asked for then, and whatever opening the file takes counts towards it. kNotAskedYet:
    // the first play() is a start asked for when it comes.
    virtual quint64 load(const QString& path, Clock::time_point requestedAt) = 0;
    // Pauses and removes the current item.
    virtual void unload() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Moves the current item's playhead to `seconds`, exactly. A `token` other than 0 asks for
    // seekFinished(token, finished) once the seek is done or given up.
    virtual void seek(double seconds, quint64 token = 0) = 0;
    // The current item's playhead in seconds; NaN when unknown.
    virtual double currentTime() const = 0;
    virtual Status status() const = 0;
    // Output gain, 0...1.
    virtual void setVolume(float volume) = 0;

Q_SIGNALS:
    // The status changed; read status() for the new one.
    void statusChanged();
    // The item played to its natural end.
    void itemEnded(quint64 item);
    // The item stopped before its end (a decode or output error); `message` says why.
    void itemFailed(quint64 item, const QString& message);
    // The item could not start at all.
    void openFailed(quint64 item, playback::AudioBackend::OpenFailure failure,
                    const QString& message);
    void seekFinished(quint64 token, bool finished);
};

}  // namespace quelto::playback
