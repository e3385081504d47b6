// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ordinal_calls.h"

#include "api/tavoxlink.h"

namespace tavox::test {

// The longest a call may take on the virtual clock: its waits and pauses added up, with room.
Millis CallBound(int ordinal) {
    switch (ordinal) {
        // Ten tries of 2000 ms for fifteen names already make 300 s; separators and the rest bring
        // that to about 346 s, so the limit leaves some 14 s of room.
        case 38:  // GetFileNames: ten tries of 2000 ms and more for each of fifteen names,
                  // a separator after each: about 346 s for a programmer that went silent
            return Millis{360'000};
        case 40:  // DownloadFile: up to ten reads for each block of the file
            return Millis{120'000};
        // This case must stay apart from the default: the 30 s there is less than half of what a
        // search may need when a programmer stays silent.
        case 45:  // AbortAll: five attempts with resets and pauses for a silent programmer
            return Millis{80'000};
        // Serves every ordinal not named above, so a call whose waits can add up to more than 30 s
        // needs a case of its own.
        default:
            return Millis{30'000};
    }
}

// Hands the chosen arguments on unchanged and unchecked. Each case passes only the fields its
// function takes and ignores the others, so a test may leave those at their defaults. Pointers
// left null reach the library as null, and the storage behind the others belongs to the caller and
// must last for the call.
void CallByOrdinal(int ordinal, const OrdinalArgs& a) {
    const std::int32_t ch = a.channel;
    std::uint8_t* const data = a.data;
    const std::int32_t address = a.address;
    const std::int32_t count = a.count;
    const char* const name = a.fileName;
    const std::uint32_t selector = a.selector;
    std::int32_t* const value = a.value;
    std::int32_t* const result = a.result;
    char* const text = a.text;
    switch (ordinal) {
        // Ordinals 1 to 9 are three groups of three, each in the order U, E, F, and all take the
        // same arguments. A swapped pair would still compile, so the order here has to be checked
        // against the exported ordinals by eye.
        case 1:
            UpFileBlockU(ch, data, address, count, result, text);
            break;
        case 2:
            UpFileBlockE(ch, data, address, count, result, text);
            break;
        case 3:
            UpFileBlockF(ch, data, address, count, result, text);
            break;
        case 4:
            DownFileBlockU(ch, data, address, count, result, text);
            break;
        case 5:
            DownFileBlockE(ch, data, address, count, result, text);
            break;
        case 6:
            DownFileBlockF(ch, data, address, count, result, text);
            break;
        case 7:
            DownOverBlockU(ch, data, address, count, result, text);
            break;
        case 8:
            DownOverBlockE(ch, data, address, count, result, text);
            break;
        case 9:
            DownOverBlockF(ch, data, address, count, result, text);
            break;
        // In this group only the E form, ordinal 11, takes a count; for 10 and 12 the count in the
        // arguments has no effect.
        case 10:
            DownProgBlockU(ch, data, address, result, text);
            break;
        case 11:
            DownProgBlockE(ch, data, address, count, result, text);
            break;
        case 12:
            DownProgBlockF(ch, data, address, result, text);
            break;
        // The same split as for 10 to 12: count is passed for ordinal 14 only.
        case 13:
            ReadBackChipU(ch, data, address, result, text);
            break;
        case 14:
            ReadBackChipE(ch, data, address, count, result, text);
            break;
        case 15:
            ReadBackChipF(ch, data, address, result, text);
            break;
        case 16:
            GetProgStatus(ch, result, text);
            break;
        case 17:
            VerifyEEpromOnly(ch, result, text);
            break;
        case 18:
            VerifyFlashOnly(ch, result, text);
            break;
        case 19:
            ProgLockBits(ch, result, text);
            break;
        // The one case that uses selector. The number comes back through value, while result and
        // text are passed as for the other channel calls.
        case 20:
            GetFuses(ch, selector, value, result, text);
            break;
        case 21:
            ProgUsrRow(ch, result, text);
            break;
        case 22:
            ProgFuses(ch, result, text);
            break;
        case 23:
            ProgEEprom(ch, result, text);
            break;
        case 24:
            ProgFlash(ch, result, text);
            break;
        case 25:
            EraseDeviceUsr(ch, result, text);
            break;
        case 26:
            EraseDeviceX(ch, result, text);
            break;
        case 27:
            EraseDevice(ch, result, text);
            break;
        case 28:
            VerifyDevice(ch, result, text);
            break;
        case 29:
            ProgDevice(ch, result, text);
            break;
        case 30:
            CheckDevice(ch, result, text);
            break;
        // Shares the value pointer with ordinals 20 and 44, so a test that runs several of them in
        // a row must read it between the calls.
        case 31:
            GetTargVolt(ch, value, result, text);
            break;
        case 32:
            CloseAfile(ch, result, text);
            break;
        case 33:
            GetFileState(ch, result, text);
            break;
        // The file name is used by ordinals 34, 35, 36, 39 and 40 only.
        case 34:
            GetProjParams(ch, name, result, text);
            break;
        case 35:
            OpenAfile(ch, name, result, text);
            break;
        case 36:
            CheckAfile(ch, name, result, text);
            break;
        case 37:
            CheckProgrammer(ch, result, text);
            break;
        case 38:
            GetFileNames(ch, result, text);
            break;
        case 39:
            DeleteAfile(ch, name, result, text);
            break;
        case 40:
            DownloadFile(ch, name, result, text);
            break;
        case 41:
            ReleaseTarget(ch, result, text);
            break;
        case 42:
            ClosePort(ch, result, text);
            break;
        case 43:
            InitChannel(ch, result, text);
            break;
        // Takes neither channel nor result, so whatever the test stored behind result is still
        // there after the call.
        case 44:
            GetProgIDs(value, text);
            break;
        // Ordinal 45 has no case of its own and arrives here, as does any number outside 1 to 44.
        // A newly exported function therefore needs its case above, or its ordinal would quietly
        // run AbortAll.
        default:
            AbortAll();
            break;
    }
}

}  // namespace tavox::test
