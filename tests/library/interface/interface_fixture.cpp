// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "interface_fixture.h"

namespace tavox::test {

// Puts the whole C interface behind one call shape and gives tests a simulated programmer to call
// it on. Each table row pairs a name and the kind of input the function needs with a lambda that
// picks its arguments out of Args, so a test can loop over the rows, filter them by need or name,
// and vary one argument at a time. The fixture wraps the simulated bus so that device traffic is
// counted, and installs it before the first search. Tests compare that count before and after a
// call to show that nothing was sent.
const std::vector<Exported>& AllExported() {
    using N = Needs;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Row order matters to a test that runs the whole table on one channel, since a row
    // starts from the state its predecessors left; ClosePort therefore stands near the end and
    // AbortAll last.
    static const std::vector<Exported> all = {
        {"UpFileBlockU", N::Data,
         [](const Args& a) {
             // Arguments are passed on unchanged, null pointers and odd counts included. A check
             // in a row would hide the library's own answer from the tests.
             UpFileBlockU(a.channel, a.data, a.address, a.count, a.result, a.text);
         }},
        {"UpFileBlockE", N::Data,
         [](const Args& a) {
             UpFileBlockE(a.channel, a.data, a.address, a.count, a.result, a.text);
         }},
        {"UpFileBlockF", N::Data,
         [](const Args& a) {
             UpFileBlockF(a.channel, a.data, a.address, a.count, a.result, a.text);
         }},
        {"DownFileBlockU", N::Data,
         [](const Args& a) {
             // A test that sets only the pointers gets the defaults from Args, address 0 and count
             // 16. With null data the missing buffer is then the one thing wrong with the call.
             DownFileBlockU(a.channel, a.data, a.address, a.count, a.result, a.text);
         }},
        {"DownFileBlockE", N::Data,
         [](const Args& a) {
             DownFileBlockE(a.channel, a.data, a.address, a.count, a.result, a.text);
         }},
        {"DownFileBlockF", N::Data,
         [](const Args& a) {
             DownFileBlockF(a.channel, a.data, a.address, a.count, a.result, a.text);
         }},
        {"DownOverBlockU", N::Data,
         [](const Args& a) {
             DownOverBlockU(a.channel, a.data, a.address, a.count, a.result, a.text);
         }},
        {"DownOverBlockE", N::Data,
         [](const Args& a) {
             DownOverBlockE(a.channel, a.data, a.address, a.count, a.result, a.text);
         }},
        {"DownOverBlockF", N::Data,
         [](const Args& a) {
             // One case goes past this row and calls the function directly: interface_test.cpp
             // combines address INT32_MAX with a count of 2 there, as its loops leave the address
             // at 0.
             DownOverBlockF(a.channel, a.data, a.address, a.count, a.result, a.text);
         }},
        {"DownProgBlockU", N::Data,
         [](const Args& a) { DownProgBlockU(a.channel, a.data, a.address, a.result, a.text); }},
        {"DownProgBlockE", N::Data,
         [](const Args& a) {
             // This row passes a count while its U and F siblings have no such parameter, so for
             // those Args::count has no effect. The list of functions with a count in
             // interface_test.cpp has to agree with what the rows pass.
             DownProgBlockE(a.channel, a.data, a.address, a.count, a.result, a.text);
         }},
        {"DownProgBlockF", N::Data,
         [](const Args& a) { DownProgBlockF(a.channel, a.data, a.address, a.result, a.text); }},
        {"ReadBackChipU", N::Data,
         [](const Args& a) { ReadBackChipU(a.channel, a.data, a.address, a.result, a.text); }},
        {"ReadBackChipE", N::Data,
         [](const Args& a) {
             // The same split as above: only the E variant takes a count. For the other two the
             // caller's buffer must be large enough for whatever the function transfers.
             ReadBackChipE(a.channel, a.data, a.address, a.count, a.result, a.text);
         }},
        {"ReadBackChipF", N::Data,
         [](const Args& a) { ReadBackChipF(a.channel, a.data, a.address, a.result, a.text); }},
        {"GetProgStatus", N::Nothing,
         [](const Args& a) { GetProgStatus(a.channel, a.result, a.text); }},
        {"VerifyEEpromOnly", N::Nothing,
         [](const Args& a) { VerifyEEpromOnly(a.channel, a.result, a.text); }},
        {"VerifyFlashOnly", N::Nothing,
         [](const Args& a) { VerifyFlashOnly(a.channel, a.result, a.text); }},
        {"ProgLockBits", N::Nothing,
         [](const Args& a) { ProgLockBits(a.channel, a.result, a.text); }},
        {"GetFuses", N::Nothing,
         [](const Args& a) { GetFuses(a.channel, 0x1FF, a.value, a.result, a.text); }},
        {"ProgUsrRow", N::Nothing, [](const Args& a) { ProgUsrRow(a.channel, a.result, a.text); }},
        {"ProgFuses", N::Nothing, [](const Args& a) { ProgFuses(a.channel, a.result, a.text); }},
        {"ProgEEprom", N::Nothing, [](const Args& a) { ProgEEprom(a.channel, a.result, a.text); }},
        {"ProgFlash", N::Nothing, [](const Args& a) { ProgFlash(a.channel, a.result, a.text); }},
        {"EraseDeviceUsr", N::Nothing,
         [](const Args& a) { EraseDeviceUsr(a.channel, a.result, a.text); }},
        {"EraseDeviceX", N::Nothing,
         [](const Args& a) { EraseDeviceX(a.channel, a.result, a.text); }},
        {"EraseDevice", N::Nothing,
         [](const Args& a) { EraseDevice(a.channel, a.result, a.text); }},
        {"VerifyDevice", N::Nothing,
         [](const Args& a) { VerifyDevice(a.channel, a.result, a.text); }},
        {"ProgDevice", N::Nothing, [](const Args& a) { ProgDevice(a.channel, a.result, a.text); }},
        {"CheckDevice", N::Nothing,
         [](const Args& a) { CheckDevice(a.channel, a.result, a.text); }},
        {"GetTargVolt", N::Nothing,
         [](const Args& a) { GetTargVolt(a.channel, a.value, a.result, a.text); }},
        {"CloseAfile", N::Nothing, [](const Args& a) { CloseAfile(a.channel, a.result, a.text); }},
        {"GetFileState", N::Nothing,
         [](const Args& a) { GetFileState(a.channel, a.result, a.text); }},
        {"GetProjParams", N::Name,
         [](const Args& a) { GetProjParams(a.channel, a.fileName, a.result, a.text); }},
        {"OpenAfile", N::Name,
         [](const Args& a) { OpenAfile(a.channel, a.fileName, a.result, a.text); }},
        {"CheckAfile", N::Name,
         [](const Args& a) { CheckAfile(a.channel, a.fileName, a.result, a.text); }},
        {"CheckProgrammer", N::Nothing,
         [](const Args& a) { CheckProgrammer(a.channel, a.result, a.text); }},
        {"GetFileNames", N::Nothing,
         [](const Args& a) { GetFileNames(a.channel, a.result, a.text); }},
        {"DeleteAfile", N::Name,
         [](const Args& a) { DeleteAfile(a.channel, a.fileName, a.result, a.text); }},
        {"DownloadFile", N::Name,
         [](const Args& a) { DownloadFile(a.channel, a.fileName, a.result, a.text); }},
        {"ReleaseTarget", N::Nothing,
         [](const Args& a) { ReleaseTarget(a.channel, a.result, a.text); }},
        {"ClosePort", N::Nothing, [](const Args& a) { ClosePort(a.channel, a.result, a.text); }},
        {"InitChannel", N::Nothing,
         [](const Args& a) { InitChannel(a.channel, a.result, a.text); }},
        {"GetProgIDs", N::Nothing, [](const Args& a) { GetProgIDs(a.value, a.text); }},
        {"AbortAll", N::Nothing, [](const Args&) { AbortAll(); }},
    };
    return all;
}

// The members are built before this body runs, so the virtual clock is already in place when the
// bus is created and searched.
InterfaceFixture::InterfaceFixture() {
    std::shared_ptr<usb::Bus> bus = sim::CreateBus("1");
    // The lambda captures this copy of the shared pointer and not the fixture, so a wrapped device
    // can still reach its counters whatever the fixture's lifetime.
    auto census = census_;
    usb::SetBusForTesting(std::make_shared<WrappingBus>(bus, [census](auto inner, int) {
        return std::make_shared<CountedDevice>(std::move(inner), census);
    }));
    // Must come after the bus is installed: this call makes the search, and the tests expect to
    // find channel 0 when they start.
    AbortAll();
}

InterfaceFixture::~InterfaceFixture() {
    // The channels go first, while the bus they were opened on is still installed. The clock and
    // the census are destroyed only after this body, so both still exist while devices are being
    // released.
    DropChannels();
    usb::SetBusForTesting(nullptr);
}

}  // namespace tavox::test
