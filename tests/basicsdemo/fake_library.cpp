// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake_library.h"

#include <cstring>
#include <stdexcept>

namespace basics::test {
namespace {

// Plays the library with plain functions that pass each call to the one live FakeLibrary. Take
// records the call there and picks the scripted answer, which the function then writes to the
// caller's output parameters. A plain function pointer carries no object, so `current` makes the
// link: the constructor sets it and the destructor clears it. The function table can be built
// without a fake, but calling the entries that answer from the script needs one.
FakeLibrary* current = nullptr;

void Write(const FakeAnswer& answer, std::int32_t* result, char* text) {
    *result = answer.result;
    // strncpy adds no terminator when the text fills the limit, hence the next line. It pads
    // shorter texts with zeros, so the caller's buffer must hold TAVOX_TEXT_MAX bytes even for an
    // empty answer.
    std::strncpy(text, answer.text.c_str(), TAVOX_TEXT_MAX - 1);
    text[TAVOX_TEXT_MAX - 1] = '\0';
}

// A std::string must not be built from a null pointer, so a missing name is recorded under this
// marker.
std::string Name(const char* fileName) {
    return fileName != nullptr ? fileName : "<null>";
}

void FakeAbortAll() {
    FakeLibrary::Current().Take("AbortAll", 0);
}
void FakeGetProgIDs(std::int32_t* count, char* text) {
    const FakeAnswer a = FakeLibrary::Current().Take("GetProgIDs", 0);
    *count = a.value;
    // This function has no result parameter, so a scripted `result` is dropped and the count comes
    // from `value`.
    std::int32_t ignored = 0;
    Write(a, &ignored, text);
}

// FAKE_PLAIN(EraseDevice) defines FakeEraseDevice and records "EraseDevice". Functions() relies on
// that prefix, and scripts must use the same spelling.
#define FAKE_PLAIN(Function)                                                      \
    void Fake##Function(std::int32_t channel, std::int32_t* result, char* text) { \
        Write(FakeLibrary::Current().Take(#Function, channel), result, text);     \
    }
#define FAKE_NAMED(Function)                                                                  \
    void Fake##Function(std::int32_t channel, const char* fileName, std::int32_t* result,     \
                        char* text) {                                                         \
        Write(FakeLibrary::Current().Take(#Function, channel, Name(fileName)), result, text); \
    }
FAKE_PLAIN(InitChannel)
FAKE_PLAIN(GetFileNames)
FAKE_PLAIN(CloseAfile)
FAKE_PLAIN(EraseDevice)
FAKE_PLAIN(ProgDevice)
FAKE_PLAIN(VerifyDevice)
FAKE_PLAIN(GetProgStatus)
FAKE_PLAIN(ReleaseTarget)
FAKE_NAMED(OpenAfile)
FAKE_NAMED(DeleteAfile)
FAKE_NAMED(DownloadFile)
FAKE_NAMED(GetProjParams)
#undef FAKE_PLAIN
#undef FAKE_NAMED

void FakeGetTargVolt(std::int32_t channel, std::int32_t* voltage, std::int32_t* result,
                     char* text) {
    const FakeAnswer a = FakeLibrary::Current().Take("GetTargVolt", channel);
    *voltage = a.value;
    Write(a, result, text);
}
void FakeGetFuses(std::int32_t channel, std::uint32_t selector, std::int32_t* value,
                  std::int32_t* result, char* text) {
    // The selector is recorded as one character: 76 gives "L".
    const FakeAnswer a = FakeLibrary::Current().Take("GetFuses", channel,
                                                     std::string(1, static_cast<char>(selector)));
    *value = a.value;
    Write(a, result, text);
}
void FakeDownOverBlockF(std::int32_t channel, const std::uint8_t* data, std::int32_t address,
                        std::int32_t count, std::int32_t* result, char* text) {
    // Built with an explicit length because the data may contain zero bytes; a negative count
    // would turn into a huge size.
    const std::string bytes(reinterpret_cast<const char*>(data), static_cast<std::size_t>(count));
    // Address 16 with the two bytes "AB" is recorded as "16:AB:2".
    const std::string argument =
        std::to_string(address) + ":" + bytes + ":" + std::to_string(count);
    Write(FakeLibrary::Current().Take("DownOverBlockF", channel, argument), result, text);
}
void FakeSetMessagePump(TavoxMessagePump) {}

}  // namespace

FakeLibrary::FakeLibrary() {
    current = this;
}

FakeLibrary::~FakeLibrary() {
    current = nullptr;
}

FakeLibrary& FakeLibrary::Current() {
    if (current == nullptr)
        throw std::logic_error("no fake library");
    return *current;
}

TavoxFunctions FakeLibrary::Functions() {
    TavoxFunctions f{};
#define FAKE_BIND(Function) f.Function = &Fake##Function;
    BASICS_LIBRARY_FUNCTIONS(FAKE_BIND)
#undef FAKE_BIND
    f.SetMessagePump = &FakeSetMessagePump;
    return f;
}

const void* FakeLibrary::ByName(const std::string& function) {
    const TavoxFunctions f = Functions();
    const std::map<std::string, const void*> byName = {
#define FAKE_BY_NAME(Function) {#Function, reinterpret_cast<const void*>(f.Function)},
        BASICS_LIBRARY_FUNCTIONS(FAKE_BY_NAME)
#undef FAKE_BY_NAME
    };
    const auto it = byName.find(function);
    // OrdinalStub relies on the null to skip functions without a fake.
    return it != byName.end() ? it->second : nullptr;
}

void FakeLibrary::Next(const std::string& function, FakeAnswer answer) {
    next_[function].push_back(std::move(answer));
}

void FakeLibrary::Always(const std::string& function, FakeAnswer answer) {
    always_[function] = std::move(answer);
}

std::vector<std::string> FakeLibrary::CalledFunctions() const {
    std::vector<std::string> names;
    for (const FakeCall& call : calls_)
        names.push_back(call.function);
    return names;
}

FakeAnswer FakeLibrary::Take(const std::string& function, std::int32_t channel,
                             std::string argument) {
    // Recorded before `during` runs, so calls made from inside it are listed after this one.
    calls_.push_back({function, channel, std::move(argument)});
    FakeAnswer answer;
    // Queued answers go first, each used once in the order of Next; an empty queue falls through
    // to Always.
    if (auto queued = next_.find(function); queued != next_.end() && !queued->second.empty()) {
        answer = std::move(queued->second.front());
        queued->second.pop_front();
    } else if (auto fixed = always_.find(function); fixed != always_.end()) {
        answer = fixed->second;
    }
    // The answer is a local copy, already off the queue, so the callback may script or call the
    // same function again. The caller's output parameters are written only after it returns.
    if (answer.during)
        answer.during();
    return answer;
}

}  // namespace basics::test
