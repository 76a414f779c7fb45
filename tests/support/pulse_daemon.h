#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quelto::testing_support {

// A private PulseAudio server for tests that drive the real audio output: its own runtime
// folder in a temporary folder of this process (so parallel test processes never share a
// socket), one null sink whose monitor can be recorded, and a native-protocol socket. The
// process's PULSE_SERVER points at that socket, and clients never spawn a server of their own.
//
// One server per test process: the audio output of Qt connects once and stays connected, so
// the server is started by the first test that asks for it and stopped, by its pid, when the
// test program ends.
//
// The null sink is kept at a short latency, as a sound card's sink is when a stream comes: a
// recorder on its monitor asks for 20 ms as long as the server runs. Left alone, an idle null
// sink renders two seconds of silence ahead and, unable to take them back, makes the next
// stream wait up to that long before it is heard.
class PulseDaemon {
public:
    static constexpr const char* kSinkName = "quelto_null";
    static constexpr int kSampleRate = 48000;

    // The running server; started on first use. Null when it could not start; `error` then
    // says why (the daemon's own output included).
    static PulseDaemon* shared(QString* error);
    // Stops the shared server, if one was started.
    static void stopShared();

    ~PulseDaemon();

    // Stops the server, as a user or a crash would, and keeps its folder: startServer() brings
    // it back on the same socket, as a desktop's sound server comes back.
    void stopServer();
    bool startServer(QString* error);

    QString serverAddress() const;  // "unix:<socket>"
    qint64 pid() const { return m_pid; }
    QString monitorSource() const;

    // How many clients of the server go by the application name `name` (`pactl list clients`);
    // -1 when pactl failed.
    int clientsNamed(const QString& name) const;

    // Suspends the null sink (`pactl suspend-sink`), as a sleeping or vanished output does: the
    // server keeps the streams but takes nothing from them; false when pactl failed.
    bool suspendSink(bool suspended) const;

    // Records the sink's monitor as interleaved 32-bit float stereo frames at kSampleRate until
    // it holds `frames` frames (recording time, not wall time: a busy machine starts parec
    // late), or `timeoutMs` have passed. Empty, and the test failed with what was missing, when
    // parec did not start or the recording did not fill in time.
    QByteArray recordMonitor(std::size_t frames, int timeoutMs = 15000) const;

private:
    PulseDaemon() = default;

    QTemporaryDir m_dir;
    QProcess m_process;
    qint64 m_pid = 0;
    QProcess m_keepShort;  // the recorder that keeps the sink's latency short
};

// Another null sink of the server, beside its default one, for as long as the object lives: a
// client that plays there is recorded apart (MonitorRecording on monitorSource()).
class ExtraNullSink {
public:
    ExtraNullSink(const PulseDaemon& daemon, const QString& name);
    ~ExtraNullSink();
    ExtraNullSink(const ExtraNullSink&) = delete;
    ExtraNullSink& operator=(const ExtraNullSink&) = delete;

    bool loaded() const { return !m_module.isEmpty(); }
    QString name() const { return m_name; }
    QString monitorSource() const;

private:
    QString m_name;
    QString m_module;  // the index of the server's module, once loaded
};

// parec on a monitor source (`source`, a null sink's monitor) for as long as the object lives,
// into `path`, which may be read while it grows: interleaved float stereo at
// PulseDaemon::kSampleRate. parec asks for `latencyMs`, and the sink then holds no more than that
// ahead of what it has played. While the sink is suspended nothing is recorded: the recording
// goes on where the sound goes on.
class MonitorRecording {
public:
    MonitorRecording(const QString& source, const QString& path, int latencyMs = 5);
    ~MonitorRecording();
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    bool started() const { return m_started && m_parec.state() == QProcess::Running; }
    // Frames recorded so far.
    qint64 frames() const;
    // Frames [from, to) as left/right pairs.
    std::vector<float> read(qint64 from, qint64 to) const;

private:
    QString m_path;
    QProcess m_parec;
    bool m_started = false;
};

}  // namespace quelto::testing_support
