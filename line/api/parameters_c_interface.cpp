// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The functions of tavoxline_parameters.h over the parsed parameters and the part table.
#include <new>
#include <optional>
#include <string>

#include "api/caller_texts.h"
#include "parameters/part_memory.h"
#include "parameters/project_parameters.h"
#include "tavoxline.h"

// The header's opaque handle is this struct, which owns the parsed value. It is created by
// tavoxline_parameters_parse and must be released by tavoxline_parameters_close.
struct tavoxline_parameters {
    tavox::line::ProjectParameters value;
};

namespace {

using tavox::line::MemoryArea;
using tavox::line::WriteCallerText;

// Writes the reason and hands back the status together, so an argument check can be a single
// return statement.
tavoxline_status Refused(char* error, const std::string& reason) {
    WriteCallerText(error, reason);
    return TAVOXLINE_INVALID_ARGUMENT;
}

// Runs a function's body, so that no exception leaves the layer.
template <typename Body>
tavoxline_status Guarded(char* error, const Body& body) {
    // The text is emptied before the body runs, so a body that succeeds leaves it empty and one
    // that refuses overwrites it. The body returns its own status; the internal error is reached
    // by exception alone.
    WriteCallerText(error, "");
    try {
        return body();
    } catch (const std::bad_alloc&) {
        WriteCallerText(error, "out of memory");
    } catch (...) {
        WriteCallerText(error, "an unexpected fault of the line layer");
    }
    return TAVOXLINE_INTERNAL_ERROR;
}

// Letters are matched exactly, in upper case: 'F' gives Flash, while 'f' gives no area. Callers
// must test the optional and turn an empty one into a refusal.
std::optional<MemoryArea> AreaOf(char letter) {
    switch (letter) {
        case 'F':
            return MemoryArea::Flash;
        case 'E':
            return MemoryArea::EEprom;
        case 'U':
            return MemoryArea::UserRow;
        default:
            return std::nullopt;
    }
}

// Copies just the three sizes. A PartMemory also carries the part's name, which the C struct does
// not receive here.
void Fill(tavoxline_part_memory* out, const tavox::line::PartMemory& memory) {
    out->flash = memory.flash;
    out->eeprom = memory.eeprom;
    out->userrow = memory.userrow;
}

}  // namespace

extern "C" {

const char* tavoxline_parameter_caption(int32_t index) {
    // The index is compared as std::size_t, so the sign is tested first. An index at or past
    // kParameterCount gives null, which lets a host walk the captions from 0 until null comes
    // back.
    if (index < 0 || static_cast<std::size_t>(index) >= tavox::line::kParameterCount)
        return nullptr;
    return tavox::line::kParameterCaptions[static_cast<std::size_t>(index)];
}

tavoxline_status tavoxline_parameters_parse(const char* text, tavoxline_parameters** parameters,
                                            char* error) {
    // The result is cleared ahead of the guarded body, so on a refusal or an exception the caller
    // holds null, which tavoxline_parameters_close accepts.
    if (parameters != nullptr)
        *parameters = nullptr;
    return Guarded(error, [&] {
        if (text == nullptr || parameters == nullptr)
            return Refused(error, "tavoxline_parameters_parse: a null text or result");
        *parameters = new tavoxline_parameters{tavox::line::ProjectParameters::Parse(text)};
        return TAVOXLINE_OK;
    });
}

// Deleting null does nothing, so a handle from a failed parse can be closed too.
void tavoxline_parameters_close(tavoxline_parameters* parameters) {
    delete parameters;
}

// A null handle or a negative index gives an empty text, not null, so the result can be printed
// unchecked. The characters belong to the string inside the parameters, not to the caller: don't
// release them with tavoxline_free.
const char* tavoxline_parameters_field(const tavoxline_parameters* parameters, int32_t index) {
    if (parameters == nullptr || index < 0)
        return "";
    return parameters->value.Field(static_cast<std::size_t>(index)).c_str();
}

tavoxline_status tavoxline_parameters_program_bytes(const tavoxline_parameters* parameters,
                                                    char area, int32_t* bytes, char* error) {
    WriteCallerText(error, "");
    if (bytes != nullptr)
        *bytes = 0;
    // The area is decoded before the checks so that an unknown letter and a null pointer are
    // refused together, with one message.
    const std::optional<MemoryArea> which = AreaOf(area);
    if (parameters == nullptr || bytes == nullptr || !which)
        return Refused(error,
                       "tavoxline_parameters_program_bytes: a null argument or an area "
                       "other than 'F', 'E' or 'U'");
    const std::optional<std::int32_t> count = parameters->value.ProgramBytes(*which);
    // This tests whether a count is present, not its value: a count of 0 is a valid answer and
    // returns TAVOXLINE_OK. A line without a count is TAVOXLINE_NOT_FOUND, which keeps it apart
    // from a wrong call.
    if (!count) {
        WriteCallerText(error, "the project's parameter line of that area gives no byte count");
        return TAVOXLINE_NOT_FOUND;
    }
    *bytes = *count;
    return TAVOXLINE_OK;
}

tavoxline_status tavoxline_parameters_memory(const tavoxline_parameters* parameters,
                                             tavoxline_part_memory* memory, char* error) {
    return Guarded(error, [&] {
        if (parameters == nullptr || memory == nullptr)
            return Refused(error, "tavoxline_parameters_memory: a null argument");
        Fill(memory, parameters->value.Memory());
        return TAVOXLINE_OK;
    });
}

// Gives the same three sizes as tavoxline_parameters_memory, but from a part name and programming
// mode, so no parsed project is needed.
tavoxline_status tavoxline_part_memory_of(const char* cpu, const char* prog_mode,
                                          tavoxline_part_memory* memory, char* error) {
    return Guarded(error, [&] {
        if (cpu == nullptr || prog_mode == nullptr || memory == nullptr)
            return Refused(error, "tavoxline_part_memory_of: a null argument");
        Fill(memory, tavox::line::PartMemoryFor(cpu, prog_mode));
        return TAVOXLINE_OK;
    });
}

tavoxline_status tavoxline_range_check(const tavoxline_part_memory* memory, const char* part,
                                       char area, int64_t address, int64_t size, char* error) {
    return Guarded(error, [&] {
        const std::optional<MemoryArea> which = AreaOf(area);
        if (memory == nullptr || !which)
            return Refused(error,
                           "tavoxline_range_check: a null memory or an area other than "
                           "'F', 'E' or 'U'");
        // The sizes come from the caller's struct, not from a lookup by name, so a host may pass
        // memory it filled itself. A null part becomes an empty name, because std::string must not
        // be built from null.
        const tavox::line::PartMemory sizes{part == nullptr ? std::string() : std::string(part),
                                            memory->flash, memory->eeprom, memory->userrow};
        const std::string problem = tavox::line::RangeProblem(sizes, *which, address, size);
        // An empty problem text means the range fits. Any other text goes to the caller as the
        // reason, with TAVOXLINE_INVALID_ARGUMENT.
        return problem.empty() ? TAVOXLINE_OK : Refused(error, problem);
    });
}

}  // extern "C"
