/*
 * Runs a private PulseAudio server with a null sink for audio tests and records what is played
 * into it. The first request starts the server, points this process at it through environment
 * variables and keeps a small recorder attached to the sink's monitor; later requests get the same
 * server or the same error. Recordings are raw float samples that parec writes to a file, and the
 * file's size tells how many frames have arrived. The server is stopped after the last test of the
 * program.
 */
#include "support/pulse_daemon.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace quelto::testing_support {

namespace {

using namespace Qt::StringLiterals;

std::unique_ptr<PulseDaemon> g_shared;
// Remembers a failed start, so that later tests get the stored error at once instead of each
// waiting for another start-up.
bool g_failed = false;
QString g_error;

// Stops the server after the last test of the program.
class PulseDaemonEnvironment final : public testing::Environment {
public:
    void TearDown() override { PulseDaemon::stopShared(); }
};

// Registered while statics are initialised, so no main function has to know of it; GoogleTest
// takes ownership of the object.
[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new PulseDaemonEnvironment);

// Taken anew at each call, because the server's address is in it only after startServer() has set
// the variable.
QProcessEnvironment clientEnvironment()
{
    return QProcessEnvironment::systemEnvironment();  // PULSE_SERVER is set on this process
}

// A short pulse utility call under a deadline; true when it ran and succeeded.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess tool;
    tool.setProcessEnvironment(clientEnvironment());
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(program, arguments);
    // Also false when the program could not be started at all, for instance because it is not
    // installed.
    if (!tool.waitForFinished(5000)) {
        tool.kill();
        tool.waitForFinished(1000);
        return false;
    }
    // Filled even when the tool ends with an error code, with its error text after its normal
    // output.
    if (output) {
        *output = tool.readAllStandardOutput() + tool.readAllStandardError();
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

}  // namespace

PulseDaemon* PulseDaemon::shared(QString* error)
{
    if (!g_shared && !g_failed) {
        // Moved into g_shared only after a full start; otherwise its destructor cleans up through
        // stopServer().
        auto daemon = std::unique_ptr<PulseDaemon>(new PulseDaemon);
        if (daemon->startServer(&g_error)) {
            g_shared = std::move(daemon);
        } else {
            g_failed = true;
        }
    }
    if (!g_shared && error) {
        *error = g_error;
    }
    return g_shared.get();
}

void PulseDaemon::stopShared() { g_shared.reset(); }

PulseDaemon::~PulseDaemon() { stopServer(); }

QString PulseDaemon::serverAddress() const
{
    // Must name the same socket that startServer() hands to the protocol module.
    return u"unix:"_s + m_dir.filePath(u"runtime/native"_s);
}

QString PulseDaemon::monitorSource() const
{
    return QString::fromLatin1(kSinkName) + u".monitor"_s;
}

bool PulseDaemon::suspendSink(bool suspended) const
{
    return runTool(u"pactl"_s, {u"suspend-sink"_s, QString::fromLatin1(kSinkName),
                                suspended ? u"1"_s : u"0"_s});
}

int PulseDaemon::clientsNamed(const QString& name) const
{
    QByteArray output;
    if (!runTool(u"pactl"_s, {u"list"_s, u"clients"_s}, &output)) {
        // Tells a failed query apart from zero matching clients.
        return -1;
    }
    // Compared with the whole trimmed line, so looking for "Player" does not count a client named
    // "Player 2".
    const QByteArray property = "application.name = \"" + name.toUtf8() + '"';
    int count = 0;
    for (const QByteArray& line : output.split('\n')) {
        if (line.trimmed() == property) {
            ++count;
        }
    }
    return count;
}

bool PulseDaemon::startServer(QString* error)
{
    if (!m_dir.isValid()) {
        *error = u"no temporary folder for the PulseAudio server"_s;
        return false;
    }
    const QDir root(m_dir.path());
    root.mkpath(u"runtime"_s);
    root.mkpath(u"state"_s);
    // A runtime folder has to be open to its owner alone, mode 0700.
    QFile::setPermissions(root.filePath(u"runtime"_s),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = root.filePath(u"runtime/native"_s);
    const QString clientConfig = root.filePath(u"client.conf"_s);
    {
        QFile conf(clientConfig);
        // Keeps the client library from launching another server when this one cannot be reached.
        if (!conf.open(QIODevice::WriteOnly) || conf.write("autospawn = no\n") < 0) {
            *error = u"cannot write "_s + clientConfig;
            return false;
        }
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, m_dir.path());
    environment.insert(u"XDG_RUNTIME_DIR"_s, root.filePath(u"runtime"_s));
    environment.insert(u"XDG_CONFIG_HOME"_s, root.filePath(u"state"_s));
    environment.insert(u"PULSE_RUNTIME_PATH"_s, root.filePath(u"runtime/pulse"_s));
    environment.insert(u"PULSE_STATE_PATH"_s, root.filePath(u"state"_s));
    // The server must not inherit the address of another server or a link to the desktop's session
    // bus.
    environment.remove(u"PULSE_SERVER"_s);
    environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(m_dir.path());
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setStandardOutputFile(root.filePath(u"daemon.log"_s));
    // Appends, since both streams share one file and truncating it here could lose output.
    m_process.setStandardErrorFile(root.filePath(u"daemon.log"_s), QIODevice::Append);
    // A session of its own, as a desktop's sound server has: the scheduler then weighs it apart
    // from this process, and a busy test or benchmark does not slow the server itself.
    m_process.setChildProcessModifier([] { ::setsid(); });
    // Without daemonizing, the server stays a direct child, so the state and pid of m_process are
    // its own. "-n" skips the default script, which leaves just the two modules loaded here, and
    // the idle time of -1 keeps it running without clients.
    m_process.start(
        u"pulseaudio"_s,
        {u"--system=false"_s, u"-n"_s, u"--daemonize=false"_s, u"--disallow-exit"_s,
         u"--exit-idle-time=-1"_s, u"--use-pid-file=false"_s, u"--realtime=false"_s,
         u"--high-priority=false"_s, u"--log-target=stderr"_s, u"--log-level=error"_s,
         u"-L"_s,
         u"module-null-sink sink_name=%1 rate=%2 channels=2"_s.arg(QString::fromLatin1(kSinkName))
             .arg(kSampleRate),
         u"-L"_s, u"module-native-protocol-unix auth-anonymous=1 socket="_s + socket});
    if (!m_process.waitForStarted(5000)) {
        *error = u"pulseaudio did not start: "_s + m_process.errorString();
        return false;
    }
    // Both the target for the signals in stopServer() and its sign that there is a server to stop.
    m_pid = m_process.processId();

    // From now on every client of this process talks to this server only.
    qputenv("PULSE_SERVER", serverAddress().toUtf8());
    qputenv("PULSE_CLIENTCONFIG", clientConfig.toUtf8());

    // The probes below reach the server through the two variables just set. They repeat about
    // every 100 ms until the sink is listed, the server exits or 15 seconds pass.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            break;
        }
        QByteArray sinks;
        // The socket file alone does not prove that the server answers or that the sink is loaded,
        // so pactl has to list the sink too.
        if (QFile::exists(socket) &&
            runTool(u"pactl"_s, {u"list"_s, u"short"_s, u"sinks"_s}, &sinks) &&
            sinks.contains(kSinkName)) {
            runTool(u"pactl"_s, {u"set-default-sink"_s, QString::fromLatin1(kSinkName)});
            m_keepShort.setProcessEnvironment(clientEnvironment());
            m_keepShort.setStandardInputFile(QProcess::nullDevice());
            m_keepShort.setStandardOutputFile(QProcess::nullDevice());
            m_keepShort.setChildProcessModifier([] { ::setsid(); });
            // PulseAudio sizes a sink's blocks by the smallest latency its streams ask for,
            // monitor streams included. This client stays connected and asks for 20 ms, which
            // keeps the blocks short whatever the player requests.
            m_keepShort.start(u"parec"_s, {u"--device="_s + monitorSource(), u"--raw"_s,
                                           u"--latency-msec=20"_s});
            if (!m_keepShort.waitForStarted(5000)) {
                *error = u"parec did not start: "_s + m_keepShort.errorString();
                stopServer();
                return false;
            }
            return true;
        }
        QThread::msleep(100);
    }
    QFile log(root.filePath(u"daemon.log"_s));
    log.open(QIODevice::ReadOnly);
    *error = u"the private PulseAudio server did not come up; its output:\n"_s +
             QString::fromLocal8Bit(log.readAll());
    stopServer();
    return false;
}

// Ends the recorder before the server it is connected to, each first by SIGTERM and then by force
// if it does not go in time. A repeated call finds m_pid at 0 and returns early.
void PulseDaemon::stopServer()
{
    if (m_keepShort.state() != QProcess::NotRunning) {
        m_keepShort.terminate();
        if (!m_keepShort.waitForFinished(3000)) {
            m_keepShort.kill();
            m_keepShort.waitForFinished(1000);
        }
    }
    if (m_pid <= 0) {
        return;
    }
    ::kill(static_cast<pid_t>(m_pid), SIGTERM);
    if (!m_process.waitForFinished(5000)) {
        ::kill(static_cast<pid_t>(m_pid), SIGKILL);
        m_process.waitForFinished(2000);
    }
    m_pid = 0;
}

QByteArray PulseDaemon::recordMonitor(std::size_t frames, int timeoutMs) const
{
    const QString path = m_dir.filePath(u"monitor.raw"_s);
    {
        // The inner scope ends parec before the file is read, so the file no longer grows. The
        // result may hold more than `frames`, as that is only the least amount waited for.
        const MonitorRecording recording(monitorSource(), path, 20);
        if (!recording.started()) {
            return {};
        }
        // The player's reports keep arriving while this waits.
        const bool filled = QTest::qWaitFor(
            [&] { return recording.frames() >= static_cast<qint64>(frames); }, timeoutMs);
        // A short recording would hold the frames right after the switch the caller leaves out.
        if (!filled) {
            ADD_FAILURE() << "the sink's monitor did not fill within " << timeoutMs << " ms: "
                          << recording.frames() << " of " << frames << " frames recorded";
            return {};
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

ExtraNullSink::ExtraNullSink(const PulseDaemon&, const QString& name) : m_name(name)
{
    QByteArray output;
    if (runTool(u"pactl"_s, {u"load-module"_s, u"module-null-sink"_s, u"sink_name="_s + name,
                             u"rate=%1"_s.arg(PulseDaemon::kSampleRate), u"channels=2"_s},
                &output)) {
        // pactl prints the index of the new module, which the destructor needs for unloading: "23"
        // and a newline become "23".
        m_module = QString::fromLatin1(output.trimmed());
    }
}

ExtraNullSink::~ExtraNullSink()
{
    if (loaded()) {
        runTool(u"pactl"_s, {u"unload-module"_s, m_module});
    }
}

QString ExtraNullSink::monitorSource() const { return m_name + u".monitor"_s; }

MonitorRecording::MonitorRecording(const QString& source, const QString& path, int latencyMs)
    : m_path(path)
{
    // Leaves no earlier recording for frames() to count if parec does not start.
    QFile::remove(path);
    m_parec.setProcessEnvironment(clientEnvironment());
    m_parec.setStandardInputFile(QProcess::nullDevice());
    m_parec.setStandardOutputFile(path);
    // Apart from the player in the scheduler, as the server is: the recorder is no part of what
    // is measured.
    m_parec.setChildProcessModifier([] { ::setsid(); });
    m_parec.start(u"parec"_s, {u"--device="_s + source, u"--raw"_s,
                               u"--format=float32le"_s,
                               u"--rate=%1"_s.arg(PulseDaemon::kSampleRate), u"--channels=2"_s,
                               u"--latency-msec=%1"_s.arg(latencyMs)});
    m_started = m_parec.waitForStarted(5000);
}

MonitorRecording::~MonitorRecording()
{
    m_parec.terminate();
    if (!m_parec.waitForFinished(3000)) {
        m_parec.kill();
        m_parec.waitForFinished(1000);
    }
}

qint64 MonitorRecording::frames() const
{
    // A frame is two floats, 8 bytes, so 384000 bytes are 48000 frames; a partly written frame is
    // rounded away, and a missing file counts as 0.
    return QFileInfo(m_path).size() / qint64(2 * sizeof(float));
}

std::vector<float> MonitorRecording::read(qint64 from, qint64 to) const
{
    QFile file(m_path);
    std::vector<float> samples;
    // The range is half open and counted in frames: from 100 to 150 seeks to byte 800 and reads up
    // to 400 bytes, giving 100 interleaved samples. A recording that ends earlier gives fewer, and
    // an empty or reversed range none.
    if (!file.open(QIODevice::ReadOnly) || to <= from ||
        !file.seek(from * qint64(2 * sizeof(float)))) {
        return samples;
    }
    const QByteArray bytes = file.read((to - from) * qint64(2 * sizeof(float)));
    // Rounds down to whole samples, so the copy below never reads past the bytes received.
    samples.resize(static_cast<std::size_t>(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

}  // namespace quelto::testing_support
