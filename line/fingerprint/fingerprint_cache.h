// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Fingerprints kept per programmer and card file, so that a line reads a project's data once,
// not once per board. An entry holds while the file's parameter text is the one it was read
// with (a new file of the same name has another created time, a download another download
// date) and until the host that downloads a file forgets it.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "fingerprint/release_fingerprint.h"

namespace tavox::line {

class FingerprintCache {
  public:
    // The fingerprint of `file` on the channel's programmer (`programmer` its serial number
    // text, or empty when the caller does not know it). Asks for the parameters; reads the data
    // only when this cache has no fingerprint for that parameter text. `fileIsOpen`: the file is
    // open with its card data (a cycle that has just opened it); otherwise it is opened for the
    // reading and closed again. Several channels may ask at once; the calls of one channel from
    // one thread.
    FingerprintReading Of(int channel, const std::string& programmer, const std::string& file,
                          bool fileIsOpen, const CallWatch& watch = {});
    // As Of, for a parameter text the caller has just asked for.
    FingerprintReading OfParameters(int channel, const std::string& programmer,
                                    const std::string& file, const std::string& parameters,
                                    bool fileIsOpen, const CallWatch& watch = {});

    // As Of, for a run's start check: the fingerprint is also marked as confirmed for the
    // channel's next cycle, which then takes it without asking the programmer again.
    FingerprintReading Confirm(int channel, const std::string& programmer, const std::string& file,
                               const CallWatch& watch = {});
    // As Confirm, for a parameter text the caller has just asked for; `fileIsOpen` as for Of.
    FingerprintReading ConfirmParameters(int channel, const std::string& programmer,
                                         const std::string& file, const std::string& parameters,
                                         bool fileIsOpen, const CallWatch& watch = {});
    // The fingerprint that Confirm marked for this channel, programmer (either may be empty)
    // and file, once: the mark is taken with it. Nothing when there is none; no library call.
    std::optional<ReleaseFingerprint> TakeConfirmed(int channel, const std::string& programmer,
                                                    const std::string& file);

    // The file changed (a download): its fingerprint is read again when next asked for.
    void Forget(int channel, const std::string& file);
    // Every file of the channel.
    void ForgetChannel(int channel);
    void Clear();

  private:
    using Key = std::pair<int, std::string>;  // channel, card file
    // A channel stands for its programmer until a new search: an entry holds for the
    // programmer it was read on (when both name theirs) and the parameter text it was read with.
    struct Entry {
        std::string programmer;
        std::string parameters;
        ReleaseFingerprint fingerprint;
        bool confirmed = false;  // by a start check, for the next cycle
    };
    FingerprintReading Looked(int channel, const std::string& programmer, const std::string& file,
                              const std::string& parameters, bool fileIsOpen, bool confirm,
                              const CallWatch& watch);
    static Key KeyOf(int channel, const std::string& file);

    std::mutex mutex_;
    std::map<Key, Entry> entries_;
};

// The cache of this process, shared by its hosts (tavox, the C interface).
FingerprintCache& ProcessFingerprints();

}  // namespace tavox::line
