// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// Tones as a generated sine through the default audio output; the system beep stands in when
// there is no audio output.
#pragma once

#include <QAudioFormat>
#include <QIODevice>

#include <memory>

#include "sound/tones.h"

class QAudioSink;

namespace basics {

// The samples still to play, read by the audio output as it needs them.
class ToneStream final : public QIODevice {
    Q_OBJECT
  public:
    void Append(const QByteArray& pcm);
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return pending_.size() + QIODevice::bytesAvailable(); }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray pending_;
};

class AudioTones final : public Tones {
  public:
    AudioTones();
    ~AudioTones() override;

    void DefaultBeep() override;
    void Tone(int frequencyHz, int durationMs) override;

    bool HasAudioOutput() const { return sink_ != nullptr; }

  private:
    QAudioFormat format_;
    ToneStream stream_;
    std::unique_ptr<QAudioSink> sink_;
};

}  // namespace basics
