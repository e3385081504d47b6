/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: LGPL-2.1-or-later */

/*
 * Part of the line layer's C interface: include tavoxline.h, which includes this.
 *
 * A project's parameters: the twelve-line text GetProjParams writes, read into its fields
 * under their captions, and the memory of the project's part, so that an address is checked
 * before anything is sent to a programmer.
 *
 *     char text[TAVOX_TEXT_MAX], error[TAVOXLINE_TEXT_MAX];
 *     int32_t result = resNone;
 *     GetProjParams(0, "BOARD.PACK", &result, text);
 *     tavoxline_parameters* parameters = NULL;
 *     if (result == resOk &&
 *         tavoxline_parameters_parse(text, &parameters, error) == TAVOXLINE_OK) {
 *         tavoxline_parameters_field(parameters, 3);       the CPU name, "ATmega328P"
 *         tavoxline_part_memory memory;
 *         tavoxline_parameters_memory(parameters, &memory, error);
 *         tavoxline_range_check(&memory, tavoxline_parameters_field(parameters, 3), 'E', 16, 4,
 *                               error);                     TAVOXLINE_OK: 4 bytes fit at 16
 *         tavoxline_parameters_close(parameters);
 *     }
 *
 * Field indexes run from 0 to TAVOXLINE_PARAMETER_COUNT - 1 in the order of the text's lines:
 *   0 "Project Name"         4 "CPU Clock"            8 "Auto release target"
 *   1 "File created"         5 "Flash to program"     9 "Prog Mode"
 *   2 "File downloaded"      6 "EEprom to program"   10 "Encryption"
 *   3 "CPU Name"             7 "UserRow to program"  11 "Target powered by"
 *
 * Memory areas are named by the letter of tavoxlink.h's block functions: 'F' Flash, 'E' EEprom,
 * 'U' user row.
 *
 * Texts: the parameter text and its fields are the library's 8-bit characters, byte for byte
 * (not necessarily UTF-8). Every function here is pure and callable from any thread; a
 * tavoxline_parameters value is read-only once made, so several threads may read one at once.
 */
#ifndef TAVOXLINE_PARAMETERS_H
#define TAVOXLINE_PARAMETERS_H

#include "tavoxline.h"

#ifdef __cplusplus
extern "C" {
#endif

/* How many lines, and so fields, a parameter text has. */
#define TAVOXLINE_PARAMETER_COUNT 12

/* A parameter text read into fields; made by tavoxline_parameters_parse. */
typedef struct tavoxline_parameters tavoxline_parameters;

/* The sizes in bytes of a part's memory areas; 0 for an area the part does not have. */
typedef struct tavoxline_part_memory {
    int64_t flash;
    int64_t eeprom;
    int64_t userrow;
} tavoxline_part_memory;

/*
 * The caption of field `index` as the station shows it ("Project Name" for 0, "Target powered
 * by" for 11); null for an index outside 0 .. TAVOXLINE_PARAMETER_COUNT - 1. Static: never free.
 */
const char* tavoxline_parameter_caption(int32_t index);

/*
 * Reads a parameter text into a new value, stored in *parameters (release it with
 * tavoxline_parameters_close). The text is a programmer's answer: any content is taken.
 *  - The text as the library writes it, twelve lines each ended by CR LF (the last one may
 *    lack its CR LF), gives the fields by position; an empty line is an empty field.
 *  - Any other text (lines missing or extra, a line ended by a lone CR or LF) is read line by
 *    line: runs of CR and LF separate lines, empty lines are skipped, and the fields past the
 *    last line are empty.
 * Results:
 *   TAVOXLINE_OK: *parameters holds the value.
 *   TAVOXLINE_INVALID_ARGUMENT: `text` or `parameters` is null; *parameters (when there is
 *     one) is set to null.
 *   TAVOXLINE_INTERNAL_ERROR: out of memory; *parameters is null.
 */
tavoxline_status tavoxline_parameters_parse(const char* text, tavoxline_parameters** parameters,
                                            char* error);

/* Releases a value of tavoxline_parameters_parse; null is allowed. */
void tavoxline_parameters_close(tavoxline_parameters* parameters);

/*
 * Field `index` of the value, terminated: an empty text for a missing line, and for a null
 * value or an index outside 0 .. TAVOXLINE_PARAMETER_COUNT - 1. Never null. The text belongs
 * to the value and lives until tavoxline_parameters_close.
 */
const char* tavoxline_parameters_field(const tavoxline_parameters* parameters, int32_t index);

/*
 * The bytes the project programs into `area` ('F', 'E' or 'U'), from its "... to program"
 * line: 0 for "none", the count of "8192 bytes".
 * Results:
 *   TAVOXLINE_OK: *bytes holds the count.
 *   TAVOXLINE_NOT_FOUND: the line gives no count (missing, or another text); *bytes is 0.
 *   TAVOXLINE_INVALID_ARGUMENT: a null argument or another area letter.
 */
tavoxline_status tavoxline_parameters_program_bytes(const tavoxline_parameters* parameters,
                                                    char area, int32_t* bytes, char* error);

/*
 * The memory of the project's part: the sizes of its CPU ("CPU Name", case ignored) when the
 * layer knows the part, otherwise the largest of its family by "Prog Mode", and never less than
 * what the project programs into an area. So a valid address is never refused.
 * Results: TAVOXLINE_OK, or TAVOXLINE_INVALID_ARGUMENT for a null argument.
 */
tavoxline_status tavoxline_parameters_memory(const tavoxline_parameters* parameters,
                                             tavoxline_part_memory* memory, char* error);

/*
 * The memory of a part by its CPU name (blanks around it and case ignored) and programming
 * interface ("SPI", "JTAG", "PDI", "TPI"), as tavoxline_parameters_memory finds it for a project
 * that programs nothing.
 * Results: TAVOXLINE_OK, or TAVOXLINE_INVALID_ARGUMENT for a null argument.
 */
tavoxline_status tavoxline_part_memory_of(const char* cpu, const char* prog_mode,
                                          tavoxline_part_memory* memory, char* error);

/*
 * Whether the `size` bytes at `address` of `area` lie inside the part's memory (sums in 64 bits:
 * no address wraps). `part` names the part in the reason (null or empty: "the part").
 * Results:
 *   TAVOXLINE_OK: they fit (size 1 or more, address 0 or more, the end inside the area).
 *   TAVOXLINE_INVALID_ARGUMENT: they do not; `error` says why, e.g. "the ATmega328P's EEprom
 *     ends at 0x3FF (1024 bytes)" or "the ATmega328P has no user row". Also for a null
 *     `memory` or another area letter.
 */
tavoxline_status tavoxline_range_check(const tavoxline_part_memory* memory, const char* part,
                                       char area, int64_t address, int64_t size, char* error);

#ifdef __cplusplus
}
#endif

#endif /* TAVOXLINE_PARAMETERS_H */
