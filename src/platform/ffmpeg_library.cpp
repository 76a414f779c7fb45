#include "platform/ffmpeg_library.h"

#include <atomic>
#include <thread>
#include <tuple>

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
