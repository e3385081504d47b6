// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the window thread's time goes: its processor time, and with TAVOX_BENCH_VERBOSE set,
// the time of each event it handles, so that a stall the watchdog sees can be traced to the
// events that made it.
#pragma once

#include <cstdio>
#include <ctime>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStringList>

namespace tavox::station::bench {

// The window thread's own processor time in milliseconds.
inline double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The events the window's thread handled since the watchdog's last run: how many, the time
// in them, and the ones over half a millisecond.
struct EventLog {
    int count = 0;
    double totalMs = 0;
    QStringList slow;
};
inline EventLog& eventLog() {
    static EventLog log;
    return log;
}

// Times each event the window thread handles (outermost only) into eventLog(); one over half a
// frame is printed at once with its receiver and type.
class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_ > 0 || !verbose_) {
            ++depth_;
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        const QString receiverName = QString::fromLatin1(receiver->metaObject()->className()) +
                                     QStringLiteral(" ") + receiver->objectName();
        const int type = event->type();
        ++depth_;
        QElapsedTimer clock;
        clock.start();
        const double cpu = threadCpuMs();
        const bool handled = QApplication::notify(receiver, event);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        --depth_;
        {
            auto& log = eventLog();
            log.count++;
            log.totalMs += ms;
            if (ms > 0.5) {
                log.slow.push_back(
                    QStringLiteral("%1:%2 %3ms").arg(receiverName).arg(type).arg(ms, 0, 'f', 1));
            }
        }
        if (ms > 8) {
            std::fprintf(stderr, "event %d to %s took %.1f ms (cpu %.1f ms)\n", type,
                         qPrintable(receiverName), ms, threadCpuMs() - cpu);
        }
        return handled;
    }

  private:
    int depth_ = 0;
    bool verbose_ = qEnvironmentVariableIsSet("TAVOX_BENCH_VERBOSE");
};

}  // namespace tavox::station::bench
