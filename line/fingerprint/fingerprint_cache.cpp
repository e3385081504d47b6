// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "fingerprint/fingerprint_cache.h"

#include <cctype>

namespace tavox::line {

// Answers fingerprint requests from a map guarded by one mutex and reads from the programmer only
// when the map has no fitting entry. Of and Confirm ask for the parameter text first, OfParameters
// and ConfirmParameters are given it, and all four meet in Looked, which compares, reads and
// stores. The two confirming calls leave a mark on the entry, which TakeConfirmed takes once.
// Entries are found by channel and upper-cased file name, so methods that touch one file go
// through KeyOf.
FingerprintCache::Key FingerprintCache::KeyOf(int channel, const std::string& file) {
    // The card compares names without regard to case.
    std::string name = file;
    // toupper is undefined for a negative char, hence the step through unsigned char for bytes
    // above 0x7F.
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {channel, name};
}

FingerprintReading FingerprintCache::Of(int channel, const std::string& programmer,
                                        const std::string& file, bool fileIsOpen,
                                        const CallWatch& watch) {
    const tavoxlink::Result params = AskParameters(channel, file, watch);
    // The failed call becomes the reading's failure; an entry the cache already has stays as it
    // was.
    if (params.code != resOk)
        return {std::nullopt, params};
    return OfParameters(channel, programmer, file, params.text, fileIsOpen, watch);
}

FingerprintReading FingerprintCache::OfParameters(int channel, const std::string& programmer,
                                                  const std::string& file,
                                                  const std::string& parameters, bool fileIsOpen,
                                                  const CallWatch& watch) {
    return Looked(channel, programmer, file, parameters, fileIsOpen, false, watch);
}

FingerprintReading FingerprintCache::Confirm(int channel, const std::string& programmer,
                                             const std::string& file, const CallWatch& watch) {
    const tavoxlink::Result params = AskParameters(channel, file, watch);
    if (params.code != resOk)
        return {std::nullopt, params};
    // The file counts as not open here, so a plain project that the cache lacks is opened, read
    // and closed again.
    return Looked(channel, programmer, file, params.text, false, true, watch);
}

FingerprintReading FingerprintCache::ConfirmParameters(int channel, const std::string& programmer,
                                                       const std::string& file,
                                                       const std::string& parameters,
                                                       bool fileIsOpen, const CallWatch& watch) {
    return Looked(channel, programmer, file, parameters, fileIsOpen, true, watch);
}

std::optional<ReleaseFingerprint> FingerprintCache::TakeConfirmed(int channel,
                                                                  const std::string& programmer,
                                                                  const std::string& file) {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(KeyOf(channel, file));
    if (found == entries_.end() || !found->second.confirmed)
        return std::nullopt;
    const std::string& readOn = found->second.programmer;
    // An empty serial number on either side matches anything. Two different ones mean the entry
    // was read on another programmer, so it is withheld and its mark stays set.
    if (!readOn.empty() && !programmer.empty() && readOn != programmer)
        return std::nullopt;
    // Only the mark goes. The entry stays, so a later Of with the same parameter text still finds
    // it.
    found->second.confirmed = false;
    return found->second.fingerprint;
}

FingerprintReading FingerprintCache::Looked(int channel, const std::string& programmer,
                                            const std::string& file, const std::string& parameters,
                                            bool fileIsOpen, bool confirm, const CallWatch& watch) {
    const Key key = KeyOf(channel, file);
    {
        const std::lock_guard lock(mutex_);
        if (const auto found = entries_.find(key); found != entries_.end()) {
            Entry& entry = found->second;
            const bool sameProgrammer =
                entry.programmer.empty() || programmer.empty() || entry.programmer == programmer;
            if (sameProgrammer && entry.parameters == parameters) {
                // Assigned, not only set: an Of that hits between Confirm and TakeConfirmed clears
                // the mark.
                entry.confirmed = confirm;
                return {entry.fingerprint, {resOk, "ok"}};
            }
        }
    }
    // Read without the lock: the other channels go on meanwhile.
    FingerprintReading reading =
        ReadProjectFingerprint(channel, file, parameters, fileIsOpen, watch);
    // The lock is taken again only for the store. A failed reading removes the older entry, which
    // did not pass the comparison above.
    const std::lock_guard lock(mutex_);
    if (reading.fingerprint)
        entries_[key] = {programmer, parameters, *reading.fingerprint, confirm};
    else
        entries_.erase(key);
    return reading;
}

void FingerprintCache::Forget(int channel, const std::string& file) {
    const std::lock_guard lock(mutex_);
    entries_.erase(KeyOf(channel, file));
}

void FingerprintCache::ForgetChannel(int channel) {
    const std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& entry) { return entry.first.first == channel; });
}

void FingerprintCache::Clear() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
}

FingerprintCache& ProcessFingerprints() {
    // Built once, on the first call, even when several threads arrive together.
    static FingerprintCache cache;
    return cache;
}

}  // namespace tavox::line
