// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The functions of tavoxline_fingerprint.h over the layer's fingerprint cache.
#include <cstring>
#include <new>
#include <string>

#include "caller_texts.h"
#include "fingerprint/fingerprint_cache.h"
#include "tavoxline.h"
#include "tavoxlink.h"

namespace {

using tavox::line::ReleaseFingerprint;
using tavox::line::WriteCallerText;

// The struct is zeroed first because std::string::copy adds no terminator: each copy stops one
// byte short of its array, so the last byte stays zero and a longer text is cut, still terminated.
void Fill(tavoxline_fingerprint& out, const ReleaseFingerprint& fingerprint) {
    out = {};
    fingerprint.whole.copy(out.whole, sizeof out.whole - 1);
    fingerprint.Short().copy(out.short_form, sizeof out.short_form - 1);
    out.encrypted = fingerprint.encrypted ? 1 : 0;
}

}  // namespace

extern "C" {

// The outputs are reset before any check, so a refused call leaves an empty error text, resNone
// and a blank fingerprint instead of values from an earlier call. The arguments are then checked,
// the process-wide cache is asked, and the answer is copied into the caller's struct.
tavoxline_status tavoxline_release_fingerprint(int32_t channel, const char* project,
                                               tavoxline_fingerprint* fingerprint, int32_t* result,
                                               char* error) {
    WriteCallerText(error, "");
    if (result != nullptr)
        *result = resNone;
    if (fingerprint != nullptr)
        *fingerprint = {};
    if (project == nullptr || project[0] == '\0' || fingerprint == nullptr) {
        WriteCallerText(error, "no project file or no fingerprint to fill");
        return TAVOXLINE_INVALID_ARGUMENT;
    }
    // Valid channels run from 0 to TAVOX_MAX_CHANNELS - 1, so the limit itself is already refused.
    if (channel < 0 || channel >= TAVOX_MAX_CHANNELS) {
        WriteCallerText(error, "no such channel");
        return TAVOXLINE_INVALID_ARGUMENT;
    }
    try {
        const tavox::line::FingerprintReading reading =
            tavox::line::ProcessFingerprints().Of(channel, "", project, false);
        // The code goes out before the fingerprint is looked at, so a caller that gets
        // TAVOXLINE_DEVICE_FAILED can still read why from result.
        if (result != nullptr)
            *result = reading.failure.code;
        if (!reading.fingerprint) {
            WriteCallerText(error, reading.failure.text);
            return TAVOXLINE_DEVICE_FAILED;
        }
        Fill(*fingerprint, *reading.fingerprint);
        return TAVOXLINE_OK;
    } catch (const std::bad_alloc&) {
        // The handlers only write the reason and then fall through to the shared end, which blanks
        // the struct again and returns the internal error. The pointer is known to be non-null
        // there, since null was refused above.
        WriteCallerText(error, "out of memory");
    } catch (const std::exception& e) {
        WriteCallerText(error, e.what());
    } catch (...) {
        WriteCallerText(error, "internal error");
    }
    *fingerprint = {};
    return TAVOXLINE_INTERNAL_ERROR;
}

// A null or empty project drops what is held for the whole channel, while a path drops that one
// project's entry. With no status to return, exceptions end here so that none crosses into C.
void tavoxline_fingerprint_forget(int32_t channel, const char* project) {
    try {
        if (project == nullptr || project[0] == '\0')
            tavox::line::ProcessFingerprints().ForgetChannel(channel);
        else
            tavox::line::ProcessFingerprints().Forget(channel, project);
    } catch (...) {
        // Only a lost allocation can throw here; the entry then stays, as if never asked.
    }
}

int32_t tavoxline_fingerprint_matches(const tavoxline_fingerprint* fingerprint,
                                      const char* expected) {
    if (fingerprint == nullptr || expected == nullptr)
        return 0;
    try {
        // strnlen stops at the array's size, so a struct the host filled to the last byte without
        // a terminator is not read past its end.
        const ReleaseFingerprint value{
            std::string(fingerprint->whole, strnlen(fingerprint->whole, sizeof fingerprint->whole)),
            fingerprint->encrypted != 0};
        // Zero covers a mismatch, a null argument and an exception alike, so a caller can't tell a
        // failed comparison from a different fingerprint.
        return tavox::line::FingerprintMatches(value, expected) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
