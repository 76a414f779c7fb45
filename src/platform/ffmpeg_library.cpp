#include "platform/ffmpeg_library.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <dlfcn.h>

extern "C" {
#include <libavutil/macros.h>
}

#include "platform/logger.h"

namespace quelto::ffmpeg {

namespace {

struct LoadState {
    Functions functions;
    std::optional<QString> error;
};

// The formatter of the libraries that send their messages to logLibraryMessage.
std::atomic<decltype(&::av_log_format_line2)> g_formatLine{nullptr};

// The libraries' messages from here on go to logLibraryMessage instead of stderr.
void routeLibraryMessages(const Functions& functions)
{
    g_formatLine.store(functions.av_log_format_line2, std::memory_order_release);
    functions.av_log_set_callback(&logLibraryMessage);
}

QString loaderText()
{
    const char* text = dlerror();
    return text != nullptr ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

LoadState load(const Sonames& sonames)
{
    LoadState state;
    std::array<void*, std::tuple_size_v<Sonames>> handles{};
    const auto failed = [&](const std::string& soname, const QString& what) {
        state.error = QStringLiteral("FFmpeg library %1 could not be loaded: %2")
                          .arg(QString::fromStdString(soname), what);
        Logger::app().error(*state.error);
        for (void* handle : handles) {
            if (handle != nullptr) {
                dlclose(handle);
            }
        }
        state.functions = {};
        return state;
    };
    for (std::size_t i = 0; i < sonames.size(); ++i) {
        handles[i] = dlopen(sonames[i].c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (handles[i] == nullptr) {
            return failed(sonames[i], loaderText());
        }
    }
    // The libraries stay loaded for the life of the process.
#define QUELTO_FFMPEG_RESOLVE(library, name)                                             \
    {                                                                                    \
        const auto index = static_cast<std::size_t>(Library::library);                   \
        dlerror();                                                                       \
        void* symbol = dlsym(handles[index], #name);                                     \
        if (symbol == nullptr) {                                                         \
            return failed(sonames[index], loaderText());                                 \
        }                                                                                \
        state.functions.name = reinterpret_cast<decltype(state.functions.name)>(symbol); \
    }
    QUELTO_FFMPEG_FUNCTIONS(QUELTO_FFMPEG_RESOLVE)
#undef QUELTO_FFMPEG_RESOLVE
    routeLibraryMessages(state.functions);
    return state;
}

// Loaded on first use; never freed, so a thread still decoding at exit keeps its functions.
const LoadState& processState()
{
    static const LoadState* const state = new LoadState(load(defaultSonames()));
    return *state;
}

std::atomic<const LoadState*> g_override{nullptr};

const LoadState& currentState()
{
    const LoadState* overridden = g_override.load(std::memory_order_acquire);
    return overridden != nullptr ? *overridden : processState();
}

}  // namespace

const Sonames& defaultSonames()
{
    static const Sonames sonames{
        "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
        "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
        "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    };
    return sonames;
}

std::optional<QString> loadError() { return currentState().error; }

const Functions* functions()
{
    const LoadState& state = currentState();
    return state.error ? nullptr : &state.functions;
}

void loadInBackground()
{
    std::thread([] { processState(); }).detach();
}

QString errorText(int code)
{
    if (code == kLibraryUnavailable) {
        return loadError().value_or(QStringLiteral("FFmpeg libraries unavailable"));
    }
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg::av_strerror(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

void logLibraryMessage(void* context, int level, const char* format, va_list args)
{
    // The colour the caller may give a message sits above its level's byte.
    const int severity = level >= 0 ? (level & 0xff) : level;
    if (severity > AV_LOG_ERROR || format == nullptr) {
        return;
    }
    const auto formatLine = g_formatLine.load(std::memory_order_acquire);
    if (formatLine == nullptr) {
        return;
    }
    // Each thread keeps its own unfinished line: the libraries send a line in parts from the
    // thread that writes it, and many threads decode at once. `atLineStart` is the formatter's
    // "print prefix" flag: the context's name comes before the first part of a line only.
    thread_local std::string pending;
    thread_local int pendingSeverity = AV_LOG_ERROR;
    thread_local int atLineStart = 1;
    if (atLineStart != 0) {
        pendingSeverity = severity;
    }
    const int prefixed = atLineStart;
    char buffer[1024];
    va_list again;
    va_copy(again, args);
    const int length = formatLine(context, level, format, args, buffer, sizeof buffer, &atLineStart);
    if (length >= int(sizeof buffer)) {
        std::vector<char> whole(std::size_t(length) + 1);
        atLineStart = prefixed;
        formatLine(context, level, format, again, whole.data(), int(whole.size()), &atLineStart);
        pending.append(whole.data());
    } else if (length > 0) {
        pending.append(buffer);
    }
    va_end(again);
    pendingSeverity = std::min(pendingSeverity, severity);
    if (atLineStart == 0) {
        return;  // the rest of the line comes in a later part
    }
    QString line = QString::fromUtf8(pending.data(), qsizetype(pending.size())).trimmed();
    pending.clear();
    if (line.isEmpty()) {
        return;
    }
    if (pendingSeverity <= AV_LOG_FATAL) {
        Logger::app().error(QStringLiteral("FFmpeg: ") + line);
        return;
    }
    // A damaged file makes its decoder say the same of every broken frame, a hundred lines in
    // a few milliseconds: the first few of a second tell what is wrong.
    thread_local std::chrono::steady_clock::time_point windowStart;
    thread_local int inWindow = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - windowStart >= std::chrono::seconds(1)) {
        windowStart = now;
        inWindow = 0;
    }
    ++inWindow;
    if (inWindow <= kErrorLinesPerSecond) {
        Logger::app().notice(QStringLiteral("FFmpeg: ") + line);
    } else if (inWindow == kErrorLinesPerSecond + 1) {
        Logger::app().notice(QString::fromUtf16(kErrorLinesLeftOut));
    }
}

struct ScopedSonamesOverride::State {
    LoadState load;
};

ScopedSonamesOverride::ScopedSonamesOverride(const Sonames& sonames)
    : m_state(std::make_unique<State>(State{load(sonames)}))
{
    g_override.store(&m_state->load, std::memory_order_release);
}

ScopedSonamesOverride::~ScopedSonamesOverride()
{
    g_override.store(nullptr, std::memory_order_release);
}

}  // namespace quelto::ffmpeg
