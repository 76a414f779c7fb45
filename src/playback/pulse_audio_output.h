#pragma once

#include <cstddef>
#include <memory>

#include <pulse/def.h>

#include <QAudioFormat>
#include <QDeadlineTimer>
#include <QString>

#include "playback/audio_output.h"

namespace quelto::playback {

// A stream of our own on the sound server, through libpulse (PulseAudio, and the server of the
// same protocol that PipeWire desktops run). The output the app prefers: it keeps a few hundred
// milliseconds on the server, so a busy machine does not starve it, and still makes a seek, a
// loop return, a band or channel-mode change and a volume change heard at once by writing over
// what the server holds from the point being heard. pulse_audio_output.cpp tells how.
//
// Null when no server answers by `deadline` (or within a couple of seconds, whichever comes
// first; `why` then says what went wrong). One connection serves the process; once the server
// goes away it is dropped, and the next open (or preparePulseConnection) connects anew, so a
// server that comes back is used again without a restart.
std::unique_ptr<AudioOutput> openPulseOutput(const QAudioFormat& format, QDeadlineTimer deadline,
                                             QString* why);
// Whether a sound server answers by `deadline` (connecting when there is no connection yet).
bool pulseServerAnswers(QDeadlineTimer deadline);
// Begins connecting to the sound server when there is no connection, or the server of the one
// there was has gone, and returns at once: the next open finds the connection made, or waits
// only for what is left of it. Cheap while the connection stands.
void preparePulseConnection();

// Milliseconds of audio the stream keeps on the server ahead of what is heard.
inline constexpr int kPulseBufferMs = 400;

// The buffer the stream asks of the server (with PA_STREAM_ADJUST_LATENCY) for frames of
// `frameBytes` bytes at `rate` Hz: kPulseBufferMs in all, playing once a little is queued.
pa_buffer_attr pulseBufferAttributes(int rate, std::size_t frameBytes);

}  // namespace quelto::playback
