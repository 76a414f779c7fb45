#pragma once

#include <cstddef>

#include <memory>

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
};

}  // namespace quelto::testing_support
