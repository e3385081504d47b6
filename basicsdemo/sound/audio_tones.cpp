// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#include "sound/audio_tones.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

#include <cstring>

#include "sound/sine_tone.h"

namespace basics {

// Plays generated tones by queueing their samples in a stream from which the audio output pulls.
// Tone appends samples and starts the output if it is not already active, so a tone requested
// during another follows it. The constructor decides whether there is an output at all; without
// one, Tone falls back to the system beep.
void ToneStream::Append(const QByteArray& pcm) {
    pending_.append(pcm);
}

qint64 ToneStream::readData(char* data, qint64 maxSize) {
    const qint64 n = std::min<qint64>(maxSize, pending_.size());
    std::memcpy(data, pending_.constData(), static_cast<std::size_t>(n));
    // Samples handed over are removed at once, so none plays twice. An empty queue returns 0.
    pending_.remove(0, n);
    return n;
}

AudioTones::AudioTones() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    // Returning early leaves sink_ null, which is what Tone tests.
    if (device.isNull())
        return;
    format_.setSampleRate(44100);
    format_.setChannelCount(1);
    format_.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format_)) {
        // The fallback takes the device's own rate and channel count but insists on 16-bit
        // samples, the only kind SineSamples makes.
        format_ = device.preferredFormat();
        format_.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format_))
            return;
    }
    stream_.open(QIODevice::ReadOnly);
    sink_ = std::make_unique<QAudioSink>(device, format_);
}

AudioTones::~AudioTones() {
    // Stops the pulling while stream_ still exists.
    if (sink_)
        sink_->stop();
}

void AudioTones::DefaultBeep() {
    QApplication::beep();
}

void AudioTones::Tone(int frequencyHz, int durationMs) {
    if (!sink_) {
        QApplication::beep();
        return;
    }
    const std::vector<std::int16_t> samples =
        SineSamples(frequencyHz, durationMs, format_.sampleRate());
    const int channels = format_.channelCount();
    QByteArray pcm;
    pcm.reserve(static_cast<qsizetype>(samples.size() * sizeof(std::int16_t) * channels));
    // Each sample is repeated for every channel: 100 ms at 44100 Hz is 4410 samples, 8820 bytes in
    // mono and 17640 in stereo.
    for (const std::int16_t sample : samples)
        for (int c = 0; c < channels; ++c)
            pcm.append(reinterpret_cast<const char*>(&sample), sizeof sample);
    stream_.Append(pcm);
    if (sink_->state() != QAudio::ActiveState) {
        // The output went idle when the last tone ran out; start it again on the new samples.
        sink_->stop();
        if (!stream_.isOpen())
            stream_.open(QIODevice::ReadOnly);
        sink_->start(&stream_);
    }
}

}  // namespace basics
