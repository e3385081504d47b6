// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "fingerprint/release_check.h"

#include <fmt/format.h>

#include <map>

namespace tavox::line {
namespace {

// Turns the readings of a line's cards into one text that says why the line must not start, or an
// empty one when it may. ReleaseProblem groups the holders by the fingerprint text from Shown,
// sets failed readings apart, tests the fingerprints against the expected one and then picks a
// headline, followed by a line for each fingerprint and each failed reading. Holder and Shown
// supply the wording. Nothing is kept between calls and no programmer is asked.
std::string Holder(const CardRelease& card) {
    return card.programmer.empty() ? fmt::format("channel {}", card.channel)
                                   : fmt::format("{} (channel {})", card.programmer, card.channel);
}

std::string Shown(const ReleaseFingerprint& f) {
    return f.encrypted ? fmt::format("{} ({}, encrypted: parameters only)", f.Short(), f.whole)
                       : fmt::format("{} ({})", f.Short(), f.whole);
}

}  // namespace

std::string ReleaseProblem(const std::string& file, const std::vector<CardRelease>& cards,
                           std::string_view expected) {
    // In the order the programmers first show them, so the text reads as the line stands.
    std::vector<std::string> order;
    // Keyed by the whole digest and the encrypted remark, so two cards share an entry only when
    // both agree.
    std::map<std::string, std::vector<std::string>> holders;
    std::vector<std::string> unread;
    for (const CardRelease& card : cards) {
        if (!card.reading.fingerprint) {
            // A card without the file holds no release: its own cycle fails on it.
            if (card.reading.failure.code == FileNotFound)
                continue;
            unread.push_back(fmt::format("{}: {}", Holder(card),
                                         card.reading.failure.text.empty()
                                             ? std::string(card.reading.failure.Name())
                                             : card.reading.failure.text));
            continue;
        }
        const std::string shown = Shown(*card.reading.fingerprint);
        // Looked up before holders[shown] below creates the key, so that each text enters order
        // once: readings A, B, A give the order A, B, with two names under A.
        if (holders.find(shown) == holders.end())
            order.push_back(shown);
        holders[shown].push_back(Holder(card));
    }
    const bool mixed = order.size() > 1;
    bool unexpected = false;
    if (!expected.empty()) {
        for (const CardRelease& card : cards) {
            if (card.reading.fingerprint &&
                !FingerprintMatches(*card.reading.fingerprint, expected))
                unexpected = true;
        }
    }
    // No cards at all, or only cards skipped for FileNotFound, end here too: order is then empty,
    // which is not mixed.
    if (!mixed && !unexpected && unread.empty())
        return {};
    std::string text;
    // The first case that applies gives the headline: unread cards, then mixed releases, then the
    // wrong release. The lines below it list groups and failures whichever it was.
    if (!unread.empty())
        text = fmt::format("the fingerprint of {} could not be read on every card", file);
    else if (mixed)
        text = fmt::format("the card files {} are not one release", file);
    else
        text = fmt::format("the card files {} are not the release {}", file, expected);
    if (mixed && !expected.empty())
        text += fmt::format(" (expected {})", expected);
    text += ":";
    for (const std::string& shown : order) {
        text += fmt::format("\n  {}: ", shown);
        const std::vector<std::string>& names = holders[shown];
        for (std::size_t i = 0; i < names.size(); ++i)
            text += (i == 0 ? "" : ", ") + names[i];
    }
    for (const std::string& why : unread)
        text += "\n  no fingerprint: " + why;
    return text;
}

}  // namespace tavox::line
