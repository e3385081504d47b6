// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Lock rules the compiler checks: clang's thread-safety analysis reads these marks (with
// -Wthread-safety); other compilers see nothing. libstdc++'s std::mutex carries no marks, hence
// the small marked Mutex and MutexLock below.
#pragma once

#include <mutex>

#if defined(__clang__)
#define TAVOX_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define TAVOX_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) TAVOX_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY TAVOX_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) TAVOX_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) TAVOX_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define REQUIRES(...) TAVOX_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) TAVOX_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TAVOX_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define EXCLUDES(...) TAVOX_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define RETURN_CAPABILITY(x) TAVOX_THREAD_ATTRIBUTE(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS TAVOX_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace tavox {

// A std::mutex the analysis knows as a capability.
class CAPABILITY("mutex") Mutex {
  public:
    void lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS { mutex_.lock(); }
    void unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS { mutex_.unlock(); }

  private:
    friend class MutexLock;
    std::mutex mutex_;
};

// Holds a Mutex for its scope. Waits on a condition variable go through Native(); the mutex is
// held again when they return, as the analysis assumes.
class SCOPED_CAPABILITY MutexLock {
  public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) NO_THREAD_SAFETY_ANALYSIS
        : lock_(mutex.mutex_) {}
    ~MutexLock() RELEASE() NO_THREAD_SAFETY_ANALYSIS {}
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    std::unique_lock<std::mutex>& Native() { return lock_; }

  private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace tavox
