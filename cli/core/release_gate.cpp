// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "release_gate.h"

#include <algorithm>

#include "fingerprint/fingerprint_cache.h"
#include "fingerprint/release_check.h"
#include "library_call.h"
#include "usage_error.h"

namespace tavox::cli {

// Refuses a run whose programmers do not hold the same release of a project on their cards.
// CheckExpectedFingerprint judges only the text given to --expect, where empty means that none was
// given. RequireOneRelease collects the card files from the steps, reads each file's fingerprint
// on all devices at once and lets line::ReleaseProblem compare the readings. Every refusal is a
// UsageError.
void CheckExpectedFingerprint(const std::string& expected) {
    if (expected.empty())
        return;
    if (const std::string problem = line::ExpectedFingerprintProblem(expected); !problem.empty())
        throw UsageError("--expect: " + problem);
}

void RequireOneRelease(const std::vector<Step>& steps, const std::vector<Device>& devices,
                       const std::string& expected, Executor& executor) {
    if (devices.size() < 2 && expected.empty())
        return;  // no other card to agree with: its cycle reads the release
    std::vector<std::string> files;
    bool downloads = false;
    for (const Step& step : steps) {
        if (step.kind == StepKind::download)
            downloads = true;
        if (step.kind != StepKind::program && step.kind != StepKind::verify)
            continue;
        // The order of the steps counts: program A, download, program B checks A only, since A is
        // used before the download changes the cards.
        if (downloads) {
            if (!expected.empty())
                throw UsageError(
                    "--expect checks the card files before the run starts: download them in a "
                    "command of its own first");
            continue;
        }
        if (std::find(files.begin(), files.end(), step.file) == files.end())
            files.push_back(step.file);
    }
    for (const std::string& file : files) {
        // Sized before the tasks start, so each writes its own slot without a lock and no element
        // moves.
        std::vector<line::CardRelease> cards(devices.size());
        const line::CallWatch watch = CurrentCallObserver();
        executor.RunEach(devices.size(), [&](std::size_t i) {
            const Device& device = devices[i];
            line::FingerprintReading reading;
            try {
                reading = line::ProcessFingerprints().Confirm(device.channel, device.programmer,
                                                              file, watch);
            } catch (const std::exception& e) {
                // A device that throws becomes a failed reading, so ReleaseProblem still gets an
                // entry for every device.
                reading.failure = {resNone, e.what()};
            }
            cards[i] = {device.programmer, device.channel, std::move(reading)};
        });
        if (const std::string problem = line::ReleaseProblem(file, cards, expected);
            !problem.empty())
            throw UsageError(problem);
    }
}

}  // namespace tavox::cli
