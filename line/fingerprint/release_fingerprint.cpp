// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "fingerprint/release_fingerprint.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <memory>

#include "cycle/board_cycle.h"

namespace tavox::line {
namespace {

// Computes the SHA-256 identity of a release and fetches what goes into it from the programmer.
// ReadReleaseFingerprint asks for the parameter text, ReadProjectFingerprint opens and closes the
// file around the reading, ReadOpenProjectFingerprint fetches the three areas, and FingerprintOf
// hashes the bytes that FingerprintedBytes lays out. A failed reading travels up as the Result in
// a FingerprintReading, so callers look at the optional first. FileSha256 uses the same hashing
// for files on the PC. No state is kept between calls.
constexpr std::string_view kLayoutName{"TAVOX-RELEASE-1\0", 16};
// Each UpFileBlock call costs about a third of a second of pauses besides its bytes: large
// blocks, well within the 16-bit count.
constexpr std::int32_t kReadBlock = 32768;

// Most significant byte first, whatever the PC's byte order: 300 is 0x0000012C and gives 00 00 01
// 2C.
void PutLength(std::vector<std::uint8_t>& out, std::size_t length) {
    const auto n = static_cast<std::uint32_t>(length);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(n >> shift));
}

// The length in front keeps neighbouring fields apart: "AB" then "C" and "A" then "BC" would
// otherwise give the same bytes.
void PutField(std::vector<std::uint8_t>& out, std::string_view text) {
    PutLength(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

void PutData(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& data) {
    PutLength(out, data.size());
    out.insert(out.end(), data.begin(), data.end());
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string Hex(const unsigned char* digest, unsigned int size) {
    std::string hex;
    // Two digits for each byte, leading zero included: 0x0A becomes 0a. The 32 bytes of a SHA-256
    // thus give 64 digits.
    for (unsigned int i = 0; i < size; ++i)
        hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

// The SHA-256 of what `feed` gives, chunk by chunk; empty when the digest fails.
template <typename Feed>
std::string Sha256(Feed&& feed) {
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return {};
    // feed is handed an update function, calls it for each chunk and returns false to give up. The
    // digest is then empty, a value no finished SHA-256 has.
    bool fed = feed([&](const void* bytes, std::size_t size) {
        return EVP_DigestUpdate(context.get(), bytes, size) == 1;
    });
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (!fed || EVP_DigestFinal_ex(context.get(), digest.data(), &size) != 1)
        return {};
    return Hex(digest.data(), size);
}

// The parameter line that says how many bytes of the area the project programs.
std::size_t SizeLine(MemoryArea area) {
    return area == MemoryArea::Flash ? 5 : area == MemoryArea::EEprom ? 6 : 7;
}

// Reads `count` bytes of the area in blocks; stops at the first block that fails.
tavoxlink::Result ReadArea(int channel, MemoryArea area, std::int32_t count,
                           std::vector<std::uint8_t>& data, const CallWatch& watch) {
    // Sized once for the whole area, so that each block lands at its own address: 70000 bytes are
    // read as 32768, 32768 and 4464. A count of 0 makes no call.
    data.assign(static_cast<std::size_t>(count), 0);
    for (std::int32_t address = 0; address < count; address += kReadBlock) {
        const std::int32_t size = std::min(kReadBlock, count - address);
        const tavoxlink::Result read =
            Watched(watch, channel, fmt::format("UpFileBlock{}", tavoxlink::AreaLetter(area)),
                    tavoxlink::UpFileBlock(channel, area, data.data() + address, address, size));
        if (read.code != resOk)
            return read;
    }
    return {resOk, "ok"};
}

}  // namespace

std::string ReleaseFingerprint::Short() const {
    return whole.substr(0, kShortFingerprintDigits);
}

std::string ReleaseFingerprint::Shown() const {
    return encrypted ? Short() + " (encrypted: parameters only)" : Short();
}

std::vector<std::uint8_t> FingerprintedBytes(const ProjectParameters& p, const ProjectData& data) {
    // The view was given its length of 16 explicitly, so the closing NUL is copied too.
    std::vector<std::uint8_t> out(kLayoutName.begin(), kLayoutName.end());
    const bool encrypted = p.Encrypted();
    out.push_back(encrypted ? 'E' : 'P');
    // The order of this list is part of the layout: moving, adding or dropping a field changes the
    // fingerprints, and those noted before no longer match. Empty fields still count by their
    // length: a plain project with nothing in it gives 16 + 1 + 10 * 4 + 3 * 4 = 69 bytes.
    for (const std::string* field :
         {&p.projectName, &p.fileCreated, &p.cpuName, &p.cpuClock, &p.flashToProgram,
          &p.eepromToProgram, &p.userRowToProgram, &p.progMode, &p.encryption, &p.targetPoweredBy})
        PutField(out, *field);
    if (!encrypted) {
        PutData(out, data.flash);
        PutData(out, data.eeprom);
        PutData(out, data.userRow);
    }
    return out;
}

// A digest that failed shows only as an empty whole, which the caller has to test.
ReleaseFingerprint FingerprintOf(const ProjectParameters& parameters, const ProjectData& data) {
    const std::vector<std::uint8_t> bytes = FingerprintedBytes(parameters, data);
    return {Sha256([&](const auto& update) { return update(bytes.data(), bytes.size()); }),
            parameters.Encrypted()};
}

std::optional<std::string> FileSha256(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("cannot read {}", path);
        return std::nullopt;
    }
    std::string digest = Sha256([&](const auto& update) {
        std::array<char, 65536> chunk{};
        while (in) {
            in.read(chunk.data(), chunk.size());
            // A last read that comes up short sets the fail bit, yet its bytes count: a file of
            // 100000 bytes gives 65536 and then 34464.
            if (in.gcount() > 0 && !update(chunk.data(), static_cast<std::size_t>(in.gcount())))
                return false;
        }
        // The loop ends on a read error as well; only the end of the file makes the digest valid.
        // An empty file passes here and gets the digest of no bytes.
        return in.eof();
    });
    if (digest.empty()) {
        error = fmt::format("cannot read {}", path);
        return std::nullopt;
    }
    return digest;
}

FingerprintReading ReadOpenProjectFingerprint(int channel, const std::string& parameters,
                                              const CallWatch& watch) {
    const ProjectParameters project = ProjectParameters::Parse(parameters);
    ProjectData data;
    if (!project.Encrypted()) {
        for (const auto& [area, bytes] : {std::pair{MemoryArea::Flash, &data.flash},
                                          std::pair{MemoryArea::EEprom, &data.eeprom},
                                          std::pair{MemoryArea::UserRow, &data.userRow}}) {
            const std::optional<std::int32_t> count = project.ProgramBytes(area);
            // Tested before ReadArea allocates the buffer: a missing size, or one above 1048576
            // bytes, ends the reading with invFile.
            if (!count || *count > kMaxFingerprintAreaBytes) {
                return {std::nullopt,
                        {invFile, fmt::format("the project's \"{}\" is {}: \"{}\"",
                                              kParameterCaptions[SizeLine(area)],
                                              count ? "more than any part holds" : "no size",
                                              project.Field(SizeLine(area)))}};
            }
            if (const tavoxlink::Result read = ReadArea(channel, area, *count, *bytes, watch);
                read.code != resOk)
                return {std::nullopt, read};
        }
    }
    ReleaseFingerprint fingerprint = FingerprintOf(project, data);
    // An empty digest must not pass for a fingerprint: two of them would compare equal.
    if (fingerprint.whole.empty())
        return {std::nullopt, {resNone, "SHA-256 is not available"}};
    return {std::move(fingerprint), {resOk, "ok"}};
}

FingerprintReading ReadProjectFingerprint(int channel, const std::string& file,
                                          const std::string& parameters, bool fileIsOpen,
                                          const CallWatch& watch) {
    // An encrypted project needs no open file, since the function called here makes no library
    // call for it.
    if (fileIsOpen || ProjectParameters::Parse(parameters).Encrypted())
        return ReadOpenProjectFingerprint(channel, parameters, watch);
    const tavoxlink::Result open = OpenProject(channel, file, watch);
    FingerprintReading reading = ReadOpenProjectFingerprint(channel, parameters, watch);
    // A file that did not open says so better than the read that found none open.
    if (!reading.fingerprint && reading.failure.code == FileErr && open.code != resOk)
        reading.failure = open;
    // Closed again: an open file cannot be deleted, and every cycle opens its own.
    CallWatched(watch, channel, "CloseAfile", [&](auto r, auto t) { CloseAfile(channel, r, t); });
    // The outcome of the close went to the watcher alone and does not change the reading.
    return reading;
}

tavoxlink::Result AskParameters(int channel, const std::string& file, const CallWatch& watch) {
    return CallWatched(watch, channel, "GetProjParams",
                       [&](auto r, auto t) { GetProjParams(channel, file.c_str(), r, t); });
}

FingerprintReading ReadReleaseFingerprint(int channel, const std::string& file,
                                          const CallWatch& watch) {
    const tavoxlink::Result params = AskParameters(channel, file, watch);
    if (params.code != resOk)
        return {std::nullopt, params};
    return ReadProjectFingerprint(channel, file, params.text, false, watch);
}

bool FingerprintMatches(const ReleaseFingerprint& fingerprint, std::string_view expected) {
    // The length test also bounds std::equal below, which reads as many digits of whole as
    // expected has. An empty whole matches nothing.
    if (!ExpectedFingerprintProblem(expected).empty() || expected.size() > fingerprint.whole.size())
        return false;
    // Only expected is lower-cased, as Hex already writes whole that way: 3F2A9C01B7DE matches a
    // whole that starts with 3f2a9c01b7de.
    return std::equal(
        expected.begin(), expected.end(), fingerprint.whole.begin(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::string ExpectedFingerprintProblem(std::string_view expected) {
    const bool hex = std::all_of(expected.begin(), expected.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
    // all_of is true for an empty text, which the lower bound of 12 then turns away. Lengths in
    // between pass too, such as 20 digits.
    if (!hex || expected.size() < kShortFingerprintDigits || expected.size() > 64) {
        return fmt::format(
            "\"{}\" is no fingerprint: give its {} hexadecimal digits shown short, "
            "or all 64",
            expected, kShortFingerprintDigits);
    }
    return {};
}

}  // namespace tavox::line
