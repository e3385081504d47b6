// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Linked into the ThreadSanitizer builds of tests that run Qt's thread pools and futures. Debian's
// Qt is not instrumented, and its mutexes wait on futexes the sanitizer never sees, so it reports
// Qt's own hand-overs (a wait condition destroyed after the pool's worker signalled it) as races.
// Only reports with a frame inside QtCore are dropped; a race between two frames of ours is still
// one.
extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\n";
}
