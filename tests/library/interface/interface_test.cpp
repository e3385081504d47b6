// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Bad input at the C interface: every function answers null pointers, odd counts, channel
// numbers at the edges and odd file names with a clear code, or ignores them safely.
#include <cstring>
#include <string>

#include "interface_fixture.h"

namespace tavox::test {
namespace {

// Calls the exported functions through the table with one kind of bad argument at a time and
// checks the result code, the text and the state of the channel. Result variables start at a value
// outside the valid range, which tells "not written" from a real code. Text buffers carry a guard
// zone, and the census of device writes shows whether a refused call still reached the programmer.
// The other arguments are kept valid where a test expects one particular code, so that the refusal
// has a single cause.
constexpr std::int32_t kUntouched = -12345;

// A text buffer with a guard zone behind the maximum text size.
struct Text {
    // The filler is not zero, so a terminator found later must have been written by the call.
    std::vector<char> bytes = std::vector<char>(TAVOX_TEXT_MAX + 64, '\x7f');
    // The terminator has to lie within the first TAVOX_TEXT_MAX bytes. One guard byte is enough to
    // look at, because text that runs on past the limit passes through it first.
    bool Terminated() const {
        return std::memchr(bytes.data(), '\0', TAVOX_TEXT_MAX) != nullptr &&
               bytes[TAVOX_TEXT_MAX] == '\x7f';
    }
    // Reads up to the first zero, so the function under test must have written a terminated text
    // before this is called.
    std::string str() const { return bytes.data(); }
};

bool ValidOrUntouched(std::int32_t result) {
    return result == kUntouched || (result >= 0 && result < TAVOX_RESULT_COUNT);
}

class Interface : public InterfaceFixture {
  protected:
    bool ChannelIdle() {
        const auto list = CurrentChannels();
        return list != nullptr && list->ChannelCount() == 1 && !list->LeaseAt(0)->Busy;
    }
    std::uint8_t buffer_[512] = {};
};

TEST_F(Interface, NullResultTextAndValuePointersAreIgnored) {
    for (const Exported& f : AllExported()) {
        Args args;
        args.data = buffer_;
        f.call(args);  // result, text and value all null
        EXPECT_TRUE(ChannelIdle()) << f.name;

        std::int32_t result = kUntouched;
        Text text;
        args.result = &result;
        args.text = text.bytes.data();
        f.call(args);
        EXPECT_TRUE(ValidOrUntouched(result)) << f.name << " gave " << result;
        if (f.ordinal != TAVOX_ORD_AbortAll) {
            EXPECT_TRUE(text.Terminated()) << f.name;
        }
    }
}

TEST_F(Interface, NullDataIsRefusedAsAParameterErrorAndNothingIsSent) {
    for (const Exported& f : AllExported()) {
        if (f.needs != Needs::Data)
            continue;
        // The census adds up over the whole test, so it is read afresh for each function and
        // compared, not expected to be zero.
        const int writesBefore = census_->writes.load();
        std::int32_t result = kUntouched;
        Text text;
        Args args;
        args.result = &result;
        args.text = text.bytes.data();
        f.call(args);
        EXPECT_EQ(result, ParmErr) << f.name;
        EXPECT_EQ(text.str(), "parameter error") << f.name;
        EXPECT_EQ(census_->writes.load(), writesBefore) << f.name << " sent something";
        EXPECT_TRUE(ChannelIdle()) << f.name;
    }
}

TEST_F(Interface, CountsOutsideABlockAreRefusedAndNothingIsSent) {
    for (const std::int32_t count : {0, -1, -256, 1 << 20, INT32_MAX, INT32_MIN}) {
        for (const Exported& f : AllExported()) {
            if (!f.takesCount)
                continue;
            const int writesBefore = census_->writes.load();
            std::int32_t result = kUntouched;
            Text text;
            Args args;
            args.data = buffer_;
            args.count = count;
            args.result = &result;
            args.text = text.bytes.data();
            f.call(args);
            EXPECT_EQ(result, ParmErr) << f.name << " count " << count;
            EXPECT_EQ(census_->writes.load(), writesBefore) << f.name << " count " << count;
        }
    }
    // An address near the end of the range does not wrap the page rule into acceptance.
    std::int32_t result = kUntouched;
    DownOverBlockF(0, buffer_, INT32_MAX, 2, &result, nullptr);
    EXPECT_EQ(result, ParmErr);
}

TEST_F(Interface, ChannelNumbersAtBothEdges) {
    for (const std::int32_t channel : {INT32_MIN, -1, 1, 15, 16, INT32_MAX}) {
        for (const Exported& f : AllExported()) {
            if (f.ordinal == TAVOX_ORD_GetProgIDs || f.ordinal == TAVOX_ORD_AbortAll)
                continue;
            const std::string name = f.name;
            std::int32_t result = kUntouched;
            Text text;
            Args args;
            args.channel = channel;
            args.data = buffer_;
            args.result = &result;
            args.text = text.bytes.data();
            f.call(args);
            EXPECT_EQ(result, noProg) << name << " on " << channel;
            EXPECT_EQ(text.str(), "illegal port number") << name << " on " << channel;
        }
    }
}

TEST_F(Interface, OddFileNamesGetAClearAnswer) {
    // Used both bare and with a project extension, so that the length is tried on a name that
    // fails the extension rule and on one that meets it.
    const std::string overlong(100000, 'A');
    const std::string overlongProject = overlong + ".pack";
    // The array keeps pointers into the two strings above, which must stay alive and unchanged
    // while the loop runs.
    const char* const names[] = {
        nullptr, "", overlong.c_str(), overlongProject.c_str(), "\x01\x02\x7f\xff.PACK", "  \t\r\n",
        "C:",    "/"};
    for (const char* name : names) {
        for (const Exported& f : AllExported()) {
            if (f.needs != Needs::Name)
                continue;
            std::int32_t result = kUntouched;
            Text text;
            Args args;
            args.fileName = name;
            args.result = &result;
            args.text = text.bytes.data();
            f.call(args);
            // The functions may answer the same name differently, so any valid code is accepted
            // here. The exact code is checked only for the download below.
            EXPECT_TRUE(ValidOrUntouched(result)) << f.name << " gave " << result;
            EXPECT_TRUE(text.Terminated()) << f.name;
            EXPECT_TRUE(ChannelIdle()) << f.name;
        }
    }
    // A name that is no project file is never sent as one.
    std::int32_t result = kUntouched;
    Text text;
    DownloadFile(0, overlong.c_str(), &result, text.bytes.data());
    EXPECT_EQ(result, invFName);
    EXPECT_EQ(text.str(), "invalid file name");
}

}  // namespace
}  // namespace tavox::test
