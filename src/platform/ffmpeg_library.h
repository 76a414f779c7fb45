#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <QString>

#include <cstdarg>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

// The FFmpeg functions the app calls, found in the shared libraries at run time rather than
// bound when the program starts: the libraries and the hundred-odd codec libraries behind them
// would otherwise be mapped and relocated before main() on every launch. The headers still give
// the types and macros.
//
// Call them as ffmpeg::avformat_open_input(...) (always qualified: an unqualified call would
// find the C function of the same name). The first call loads the libraries, once per process;
// calls from other threads meanwhile wait for that load. When a library or one of its functions
// is missing, the load fails once (logged with the library's name and the loader's text), each
// function returns its failure value (null, or the negative kLibraryUnavailable), and
// openLocalMediaFile fails with kLibraryUnavailable, whose errorText() says what is missing.
namespace quelto::ffmpeg {

enum class Library { Util, Resample, Codec, Format };  // in the order they are loaded

// X(library, function) for every function the app calls.
#define QUELTO_FFMPEG_FUNCTIONS(X)          \
    X(Util, av_channel_layout_check)        \
    X(Util, av_channel_layout_compare)      \
    X(Util, av_channel_layout_copy)         \
    X(Util, av_channel_layout_default)      \
    X(Util, av_channel_layout_uninit)       \
    X(Util, av_dict_free)                   \
    X(Util, av_dict_set)                    \
    X(Util, av_frame_alloc)                 \
    X(Util, av_frame_free)                  \
    X(Util, av_frame_unref)                 \
    X(Util, av_log_format_line2)            \
    X(Util, av_log_set_callback)            \
    X(Util, av_strerror)                    \
    X(Resample, swr_alloc_set_opts2)        \
    X(Resample, swr_convert)                \
    X(Resample, swr_free)                   \
    X(Resample, swr_get_out_samples)        \
    X(Resample, swr_init)                   \
    X(Codec, av_packet_alloc)               \
    X(Codec, av_packet_free)                \
    X(Codec, av_packet_unref)               \
    X(Codec, avcodec_alloc_context3)        \
    X(Codec, avcodec_find_decoder)          \
    X(Codec, avcodec_flush_buffers)         \
    X(Codec, avcodec_free_context)          \
    X(Codec, avcodec_get_name)              \
    X(Codec, avcodec_open2)                 \
    X(Codec, avcodec_parameters_to_context) \
    X(Codec, avcodec_receive_frame)         \
    X(Codec, avcodec_send_packet)           \
    X(Format, av_find_best_stream)          \
    X(Format, av_read_frame)                \
    X(Format, av_seek_frame)                \
    X(Format, avformat_alloc_context)       \
    X(Format, avformat_close_input)         \
    X(Format, avformat_find_stream_info)    \
    X(Format, avformat_flush)               \
    X(Format, avformat_open_input)

struct Functions {
#define QUELTO_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    QUELTO_FFMPEG_FUNCTIONS(QUELTO_FFMPEG_POINTER)
#undef QUELTO_FFMPEG_POINTER
};

// What every integer-returning function gives, and openLocalMediaFile fails with, when the
// libraries could not be loaded.
inline constexpr int kLibraryUnavailable = FFERRTAG('Q', 'L', 'I', 'B');

// The libraries' file names, indexed by Library: "libavformat.so.59" and so on, the major
// versions being those of the headers the app was built with.
using Sonames = std::array<std::string, 4>;
const Sonames& defaultSonames();

// Why the libraries could not be loaded ("FFmpeg library libavformat.so.59 could not be
// loaded: <loader text>"), or nothing when they are ready. Waits for a load under way.
std::optional<QString> loadError();

// The loaded functions, or null when the load failed. Waits for a load under way.
const Functions* functions();

// Starts the load on a thread of its own and returns at once.
void loadInBackground();

// FFmpeg's words for an error code; for kLibraryUnavailable, the load error.
QString errorText(int code);

// What the libraries say of their own (av_log), which they would otherwise print on stderr:
// the load makes every message go here. An error (AV_LOG_ERROR) becomes a line of the app's
// log at its "default" level, a fatal one (AV_LOG_FATAL, AV_LOG_PANIC) an error line, both
// "FFmpeg: " and the message with its "[context @ address]" prefix; warnings and anything less
// are dropped: most are caused on purpose (a cover stream left undecoded has "no codec
// parameters"). A message the libraries send in parts (no line break at the end of a part)
// makes one line once its break comes. Of the errors of one thread, the first
// kErrorLinesPerSecond of a second are written and then kErrorLinesLeftOut once; the rest of
// that second's are left out (a damaged file's decoder reports each broken frame). Called by
// the libraries from any thread; exposed for tests.
void logLibraryMessage(void* context, int level, const char* format, va_list args);
inline constexpr int kErrorLinesPerSecond = 10;
inline constexpr char16_t kErrorLinesLeftOut[] =
    u"FFmpeg: further errors of this thread within the second are left out";

// Whether libavformat guessed an opened file's durations from its bit rate: an MP3 of varying
// bit rate without a Xing or VBRI header, whose guess may be several times too long or too
// short.
inline bool durationIsBitRateGuess(const AVFormatContext& context)
{
    return context.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
}

// Makes this process use the libraries named by `sonames`, loaded now, while it lives; for
// tests of a missing or broken library.
class ScopedSonamesOverride {
public:
    explicit ScopedSonamesOverride(const Sonames& sonames);
    ~ScopedSonamesOverride();
    ScopedSonamesOverride(const ScopedSonamesOverride&) = delete;
    ScopedSonamesOverride& operator=(const ScopedSonamesOverride&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

namespace detail {

template <typename R, typename... P>
using Fn = R (*)(P...);

template <typename R>
R unavailable()
{
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_pointer_v<R>) {
        return nullptr;
    } else {
        static_assert(std::is_integral_v<R>);
        return static_cast<R>(kLibraryUnavailable);
    }
}

template <typename R, typename... P, typename... A>
R call(Fn<R, P...> Functions::*function, A&&... args)
{
    const Functions* loaded = functions();
    if (loaded == nullptr) {
        return unavailable<R>();
    }
    return (loaded->*function)(std::forward<A>(args)...);
}

}  // namespace detail

#define QUELTO_FFMPEG_WRAPPER(library, name)                             \
    template <typename... A>                                             \
    inline auto name(A&&... args)                                        \
    {                                                                    \
        return detail::call(&Functions::name, std::forward<A>(args)...); \
    }
QUELTO_FFMPEG_FUNCTIONS(QUELTO_FFMPEG_WRAPPER)
#undef QUELTO_FFMPEG_WRAPPER

}  // namespace quelto::ffmpeg
