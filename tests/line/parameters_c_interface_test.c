/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: GPL-3.0-or-later */

/*
 * tavoxline_results.h and tavoxline_parameters.h from C, as a C host or another language's
 * test executive calls them. Exits 0 when every check holds; prints each failed check.
 */
#include <stdio.h>
#include <string.h>

#include "tavoxline.h"
#include "tavoxlink.h"

/* Both macros add to this count and carry on, so one run reports every failed check; main turns it
   into the exit status. */
static int failures = 0;

/* The do-while makes the macro a single statement, so it can follow an if or a for without braces.
   The condition is printed as it is written in the source. */
#define CHECK(condition)                                                            \
    do {                                                                            \
        if (!(condition)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                             \
        }                                                                           \
    } while (0)

/* `actual` is evaluated once and kept, so a call passed here is not repeated for the message. NULL
   counts as a failure and never reaches strcmp. `expected` can be evaluated twice, so it must have
   no side effects. */
#define CHECK_TEXT(actual, expected)                                                          \
    do {                                                                                      \
        const char* got_ = (actual);                                                          \
        if (got_ == NULL || strcmp(got_, (expected)) != 0) {                                  \
            fprintf(stderr, "%s:%d: %s is \"%s\", not \"%s\"\n", __FILE__, __LINE__, #actual, \
                    got_ ? got_ : "(null)", (expected));                                      \
            ++failures;                                                                       \
        }                                                                                     \
    } while (0)

static void results_have_the_headers_names_and_a_meaning_each(void) {
    int32_t code;
    /* The library's own count has to agree with the constant a host is compiled with. */
    CHECK(tavoxline_result_count() == TAVOX_RESULT_COUNT);
    /* Runs from two codes below the range to two above it, so both edges are crossed. */
    for (code = -2; code <= tavoxline_result_count() + 1; ++code) {
        const int inside = code >= 0 && code < tavoxline_result_count();
        /* The two libraries must give the same name for each code, those outside the range
           included. */
        CHECK_TEXT(tavoxline_result_name(code), TPrgResultName(code));
        CHECK(tavoxline_result_text(code) != NULL);
        /* A meaning is non-empty exactly for the codes inside the range. Outside it is an empty
           text and not NULL, so a host can print it unchecked. */
        CHECK((tavoxline_result_text(code)[0] != '\0') == inside);
    }
    CHECK_TEXT(tavoxline_result_name(PwrDownErr), "PwrDownErr");
    /* Codes written as plain numbers pin the numbering itself: 11 has to stay PwrSupplyErr, which
       a check by name alone would not notice. */
    CHECK_TEXT(tavoxline_result_text(10), "the target has no supply");
    CHECK_TEXT(tavoxline_result_name(11), "PwrSupplyErr");
    CHECK_TEXT(tavoxline_result_text(PwrSupplyErr), "the target supply is too low");
    CHECK_TEXT(tavoxline_result_text(progIdle), "never given");
    CHECK_TEXT(tavoxline_result_name(48), "?");
    CHECK_TEXT(tavoxline_result_text(-1), "");
}

/* The sizes 14950, 460 and 64 and the part on the fourth line are what the byte count and memory
   checks expect back. */
static const char* const board =
    "Board\r\n2026.Dec.14\r\n2026.Dec.15\r\nATxmega128A1\r\n32 MHz\r\n14950 bytes\r\n"
    "460 bytes\r\n64 bytes\r\nno\r\nPDI\r\nAES\r\nTavo  3.30V  max 30mA\r\n";

static void parameters_read_into_fields_with_their_captions(void) {
    /* The second case has all twelve lines, the last without a line end, and its blank lines stay
       as empty fields. The fourth has stray CRs and LFs, and there the blanks are dropped: "one"
       and "two" come first and the rest is empty. An opening blank line is thus kept in one case
       and skipped in the other, and a change to the splitting must hold both. */
    const struct {
        const char* text;
        const char* fields[TAVOXLINE_PARAMETER_COUNT];
    } cases[] = {
        {"Board\r\n2026.Dec.14\r\n2026.Dec.15\r\nATxmega128A1\r\n32 MHz\r\n14950 bytes\r\n"
         "460 bytes\r\n64 bytes\r\nno\r\nPDI\r\nAES\r\nTavo  3.30V  max 30mA\r\n",
         {"Board", "2026.Dec.14", "2026.Dec.15", "ATxmega128A1", "32 MHz", "14950 bytes",
          "460 bytes", "64 bytes", "no", "PDI", "AES", "Tavo  3.30V  max 30mA"}},
        {"\r\nA\r\nB\r\n\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\nI\r\nJ",
         {"", "A", "B", "", "C", "D", "E", "F", "G", "H", "I", "J"}},
        {"", {"", "", "", "", "", "", "", "", "", "", "", ""}},
        {"\r\none\r\r\n\ntwo", {"one", "two", "", "", "", "", "", "", "", "", "", ""}},
    };
    size_t c;
    int32_t i;
    char error[TAVOXLINE_TEXT_MAX];
    for (c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        /* NULL again for each case, so the check below proves that this parse set it. */
        tavoxline_parameters* parameters = NULL;
        CHECK(tavoxline_parameters_parse(cases[c].text, &parameters, error) == TAVOXLINE_OK);
        CHECK(parameters != NULL);
        CHECK_TEXT(error, "");
        for (i = 0; i < TAVOXLINE_PARAMETER_COUNT; ++i)
            CHECK_TEXT(tavoxline_parameters_field(parameters, i), cases[c].fields[i]);
        /* A field index just outside the range gives an empty text, while a caption index outside
           it gives NULL. */
        CHECK_TEXT(tavoxline_parameters_field(parameters, -1), "");
        CHECK_TEXT(tavoxline_parameters_field(parameters, TAVOXLINE_PARAMETER_COUNT), "");
        tavoxline_parameters_close(parameters);
    }
    CHECK_TEXT(tavoxline_parameter_caption(0), "Project Name");
    CHECK_TEXT(tavoxline_parameter_caption(5), "Flash to program");
    CHECK_TEXT(tavoxline_parameter_caption(11), "Target powered by");
    CHECK(tavoxline_parameter_caption(-1) == NULL);
    CHECK(tavoxline_parameter_caption(TAVOXLINE_PARAMETER_COUNT) == NULL);
    CHECK_TEXT(tavoxline_parameters_field(NULL, 0), "");
    /* Closing NULL must be harmless, so a host can close without asking whether the parse
       succeeded. */
    tavoxline_parameters_close(NULL);
}

static void byte_counts_and_memory_of_a_project(void) {
    tavoxline_parameters* parameters = NULL;
    tavoxline_parameters* unreadable = NULL;
    tavoxline_part_memory memory = {0, 0, 0};
    /* Starts at -1, so the first count can only come from the call. */
    int32_t bytes = -1;
    char error[TAVOXLINE_TEXT_MAX];
    CHECK(tavoxline_parameters_parse(board, &parameters, NULL) == TAVOXLINE_OK);
    CHECK(tavoxline_parameters_program_bytes(parameters, 'F', &bytes, error) == TAVOXLINE_OK);
    CHECK(bytes == 14950);
    CHECK(tavoxline_parameters_program_bytes(parameters, 'E', &bytes, error) == TAVOXLINE_OK);
    CHECK(bytes == 460);
    CHECK(tavoxline_parameters_program_bytes(parameters, 'U', &bytes, error) == TAVOXLINE_OK);
    CHECK(bytes == 64);
    CHECK(tavoxline_parameters_program_bytes(parameters, 'X', &bytes, error) ==
          TAVOXLINE_INVALID_ARGUMENT);
    CHECK(error[0] != '\0');
    CHECK(tavoxline_parameters_memory(parameters, &memory, error) == TAVOXLINE_OK);
    /* This is what the part holds, 139264 bytes of Flash, and not the 14950 that the project
       programs. */
    CHECK(memory.flash == 136 * 1024 && memory.eeprom == 2048 && memory.userrow == 512);
    tavoxline_parameters_close(parameters);

    /* Only six lines, so the Flash size is there while the EEprom and user row lines are missing. */
    CHECK(tavoxline_parameters_parse("Board\r\nx\r\nx\r\nATtiny10\r\nx\r\n12000 bytes", &unreadable,
                                     NULL) == TAVOXLINE_OK);
    CHECK(tavoxline_parameters_program_bytes(unreadable, 'E', &bytes, error) ==
          TAVOXLINE_NOT_FOUND);
    /* The count is set to 0 on this failure; a host that ignores the status does not go on with
       the last call's number. */
    CHECK(bytes == 0);
    CHECK(error[0] != '\0');
    /* A project that programs more than its part's table has is right about its part. */
    CHECK(tavoxline_parameters_memory(unreadable, &memory, NULL) == TAVOXLINE_OK);
    /* The Flash limit is raised to the 12000 bytes that the project states; the other areas stay
       at zero. */
    CHECK(memory.flash == 12000 && memory.eeprom == 0 && memory.userrow == 0);

    /* `parameters` still points to the object closed above. The failed parse has to replace it
       with NULL, which the next check confirms. */
    CHECK(tavoxline_parameters_parse(NULL, &parameters, error) == TAVOXLINE_INVALID_ARGUMENT);
    CHECK(parameters == NULL);
    CHECK(error[0] != '\0');
    CHECK(tavoxline_parameters_parse(board, NULL, NULL) == TAVOXLINE_INVALID_ARGUMENT);
    CHECK(tavoxline_parameters_memory(NULL, &memory, NULL) == TAVOXLINE_INVALID_ARGUMENT);
    CHECK(tavoxline_parameters_program_bytes(unreadable, 'F', NULL, NULL) ==
          TAVOXLINE_INVALID_ARGUMENT);
    tavoxline_parameters_close(unreadable);
}

static void parts_and_ranges(void) {
    tavoxline_part_memory memory = {0, 0, 0};
    char error[TAVOXLINE_TEXT_MAX];
    /* The first name is found despite its spaces and lower case. A part that is not known gets
       limits by its interface: 4096 bytes of Flash for TPI, 256 KB for SPI. With an unknown
       interface too, the widest limits in this table apply. */
    const struct {
        const char* cpu;
        const char* mode;
        int64_t flash, eeprom, userrow;
    } parts[] = {
        {" atmega328p ", "SPI", 32768, 1024, 0},
        {"ATunknown", "TPI", 4096, 0, 0},
        {"ATunknown", "SPI", 256 * 1024, 4096, 0},
        {"", "unknown ", 392 * 1024, 4096, 512},
    };
    /* The 1024 bytes of EEprom end at 0x3FF: 4 bytes from 0x3FC end exactly there, 4 from 0x3FD go
       one too far. The two INT64_MAX values would overflow if they were added, so the check must
       refuse them without that sum. Address -1 with size 1 ends at 0 and would pass a test of the
       end alone. */
    const struct {
        char area;
        int64_t address, size;
        tavoxline_status status;
        /* NULL means that the wording is not compared, only the status. */
        const char* reason;
    } ranges[] = {
        {'E', 0x3FC, 4, TAVOXLINE_OK, ""},
        {'E', 0x3FD, 4, TAVOXLINE_INVALID_ARGUMENT,
         "the ATmega328P's EEprom ends at 0x3FF (1024 bytes)"},
        {'F', INT64_MAX, INT64_MAX, TAVOXLINE_INVALID_ARGUMENT,
         "the ATmega328P's Flash ends at 0x7FFF (32768 bytes)"},
        {'F', -1, 1, TAVOXLINE_INVALID_ARGUMENT,
         "the ATmega328P's Flash ends at 0x7FFF (32768 bytes)"},
        {'U', 0, 1, TAVOXLINE_INVALID_ARGUMENT, "the ATmega328P has no user row"},
        {'Q', 0, 1, TAVOXLINE_INVALID_ARGUMENT, NULL},
    };
    size_t i;
    for (i = 0; i < sizeof parts / sizeof parts[0]; ++i) {
        CHECK(tavoxline_part_memory_of(parts[i].cpu, parts[i].mode, &memory, error) ==
              TAVOXLINE_OK);
        CHECK(memory.flash == parts[i].flash);
        CHECK(memory.eeprom == parts[i].eeprom);
        CHECK(memory.userrow == parts[i].userrow);
    }
    CHECK(tavoxline_part_memory_of(NULL, "SPI", &memory, error) == TAVOXLINE_INVALID_ARGUMENT);

    /* The loop above left the limits of its last part in `memory`, so they are set to the
       ATmega328P's before the ranges are tried. */
    CHECK(tavoxline_part_memory_of("ATmega328P", "SPI", &memory, NULL) == TAVOXLINE_OK);
    for (i = 0; i < sizeof ranges / sizeof ranges[0]; ++i) {
        CHECK(tavoxline_range_check(&memory, "ATmega328P", ranges[i].area, ranges[i].address,
                                    ranges[i].size, error) == ranges[i].status);
        if (ranges[i].reason != NULL)
            CHECK_TEXT(error, ranges[i].reason);
    }
    /* Without a name, the reason speaks of "the part" instead. */
    CHECK(tavoxline_range_check(&memory, NULL, 'U', 0, 1, error) == TAVOXLINE_INVALID_ARGUMENT);
    CHECK_TEXT(error, "the part has no user row");
    CHECK(tavoxline_range_check(NULL, "x", 'F', 0, 1, NULL) == TAVOXLINE_INVALID_ARGUMENT);
}

static void a_long_reason_is_cut_to_the_buffer(void) {
    /* A part name longer than the error buffer: the reason is cut, still terminated. */
    char name[3 * TAVOXLINE_TEXT_MAX];
    /* Eight bytes more than the library may use, to show whether it writes past its limit. */
    char error[TAVOXLINE_TEXT_MAX + 8];
    /* With no Flash at all, even one byte at address 0 is refused, and the reason has to contain
       the long name. */
    const tavoxline_part_memory none = {0, 0, 0};
    memset(name, 'N', sizeof name - 1);
    name[sizeof name - 1] = '\0';
    memset(error, '#', sizeof error);
    CHECK(tavoxline_range_check(&none, name, 'F', 0, 1, error) == TAVOXLINE_INVALID_ARGUMENT);
    /* The text fills the buffer up to its last byte, which holds the terminator. */
    CHECK(strlen(error) == TAVOXLINE_TEXT_MAX - 1);
    /* The first byte beyond the limit still has the filler written before the call. */
    CHECK(error[TAVOXLINE_TEXT_MAX] == '#');
}

int main(void) {
    results_have_the_headers_names_and_a_meaning_each();
    parameters_read_into_fields_with_their_captions();
    byte_counts_and_memory_of_a_project();
    parts_and_ranges();
    a_long_reason_is_cut_to_the_buffer();
    if (failures != 0)
        fprintf(stderr, "%d checks failed\n", failures);
    /* Returns 1 and not the count: POSIX keeps only the low 8 bits of an exit status, so 256
       failures would look like success. */
    return failures == 0 ? 0 : 1;
}
