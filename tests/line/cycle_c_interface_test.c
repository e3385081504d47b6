/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: GPL-3.0-or-later */

/*
 * tavoxline_cycle.h from C, as a test executive uses it, on two virtual programmers (a bench
 * file in TAVOX_SIM, fast chips, real time) and a store in a folder of its own (argv[1]): a
 * board programmed with its number, verified and recorded; a board that fails gives its number
 * back; and every status the header promises for a wrong call.
 */
#define _POSIX_C_SOURCE 200809L

#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "tavoxline.h"
#include "tavoxlink.h"

#include "c_checks.h"

/* Runs the C interface end to end in one process: main points the library at a private folder and
   a bench file, opens one store with one number series, and hands that store to the board tests in
   turn. The series is shared state, so the counts one test expects build on the numbers drawn by
   the tests before it. A failed CHECK does not leave its function, which is why pointers are
   tested again before they are read through. This buffer takes the reason texts on the main
   thread; the gang's threads use buffers of their own. */
static char error[TAVOXLINE_TEXT_MAX];

/* The phases the callback saw, and whose user data came with them. */
struct phases_seen {
    int count;
    int flash; /* prgFlash seen */
    /* Set once and never cleared, so a single call with another channel is still visible after the
       cycle has ended. */
    int wrong_channel;
};

/* Gets the phases_seen of the running test back through user_data. Code and text must match
   together for flash to count, which checks that both describe the same phase. Zero is the only
   right channel because a_board_passes, the one test that installs this callback, programs channel
   0. */
static void on_phase(void* user_data, int32_t channel, int32_t code, const char* text) {
    struct phases_seen* seen = user_data;
    ++seen->count;
    if (code == prgFlash && strcmp(text, "prog Flash") == 0)
        seen->flash = 1;
    if (channel != 0)
        seen->wrong_channel = 1;
}

/* The common starting point, which each test then changes in the fields it is about. The memset
   leaves all other fields zero or null, so verify is off, no callback is installed and
   serial_format and serial_width are not chosen. With these settings the number takes four bytes
   from EEprom address 0x10. A null series means a board without a number. */
static tavoxline_board_options board_options(const char* series) {
    tavoxline_board_options options;
    memset(&options, 0, sizeof options);
    options.project = "Demo328P.PACK";
    options.series = series;
    options.serial_area = 'E';
    options.serial_address = 0x10;
    options.poll_ms = 5;
    options.timeout_ms = 20000;
    return options;
}

/* Describes two programmers in the order of their channels: channel 0 works, while channel 1 has
   the same timing plus a wrong signature. The tests rely on this order when they expect channel 0
   to pass and channel 1 to fail. */
static void write_bench(const char* path) {
    FILE* bench = fopen(path, "w");
    CHECK(bench != NULL, "cannot write %s", path);
    if (bench == NULL)
        return;
    const char* fast =
        "\"timing\": {\"erase_ms\": 2, \"flash_page_ms\": 1, \"verify_page_ms\": 1, "
        "\"eeprom_page_ms\": 1, \"userrow_ms\": 1, \"fuses_ms\": 1}";
    /* The timing text goes in twice, once for each programmer, and only the second one gets the
       faults object. */
    fprintf(bench, "{\"programmers\": [{%s}, {%s, \"faults\": {\"wrong_signature\": true}}]}\n",
            fast, fast);
    fclose(bench);
}

/* Reads the series afresh from the store at each call, so two results can be compared as before
   and after. The state is zeroed first because the CHECK lets the run go on: after a failed read
   the caller compares zeros, not indeterminate memory. */
static tavoxline_series_state series_now(tavoxline_store* store, const char* name) {
    tavoxline_series_state state;
    memset(&state, 0, sizeof state);
    CHECK(tavoxline_series_read(store, name, &state, error) == TAVOXLINE_OK, "read: %s", error);
    return state;
}

/* The number goes into the chip, the verify compares with it in place, both are recorded. */
static void a_board_passes(tavoxline_store* store) {
    struct phases_seen seen = {0, 0, 0};
    tavoxline_board_options options = board_options("c-line");
    options.verify = 1;
    options.on_phase = on_phase;
    options.user_data = &seen;
    /* No expected result is -1, so a call that leaves the result unwritten fails the check below. */
    int32_t result = -1;
    char* records = NULL;
    const tavoxline_status status =
        tavoxline_program_board(store, 0, &options, &result, &records, error);
    CHECK(status == TAVOXLINE_OK, "status %d: %s", status, error);
    CHECK(result == progDone, "result %d", result);
    CHECK(error[0] == '\0', "error \"%s\"", error);
    CHECK(records != NULL, "no records");
    if (records != NULL) {
        CHECK(strstr(records, "\"action\":\"program\"") != NULL, "%s", records);
        CHECK(strstr(records, "\"action\":\"verify\"") != NULL, "%s", records);
        CHECK(strstr(records, "\"serial\":7000") != NULL, "%s", records);
        CHECK(strstr(records, "verified with serial number 7000") != NULL, "%s", records);
    }
    /* The records text belongs to the caller after the call and goes back through the library's
       own function. */
    tavoxline_free(records);
    /* The number of phases depends on what the polls happen to catch, so only a lower bound is
       checked, together with the flash phase and the channel. */
    CHECK(seen.count >= 3 && seen.flash && !seen.wrong_channel, "phases: %d, flash %d", seen.count,
          seen.flash);

    /* Reads the chip through the programmer interface instead of relying on the verify record. The
       number is stored with its lowest byte first: 7000 is 0x1B58, so addresses 0x10 to 0x13 hold
       58 1B 00 00. */
    uint8_t bytes[4] = {0, 0, 0, 0};
    int32_t read = resNone;
    char text[TAVOX_TEXT_MAX];
    ReadBackChipE(0, bytes, 0x10, 4, &read, text);
    CHECK(read == resOk && bytes[0] == 0x58 && bytes[1] == 0x1B && bytes[2] == 0 && bytes[3] == 0,
          "chip holds %02X %02X %02X %02X (%s)", bytes[0], bytes[1], bytes[2], bytes[3], text);

    /* The first number, 7000, has moved to used and none is still issued, so the next new number
       is 7001. */
    const tavoxline_series_state state = series_now(store, "c-line");
    CHECK(state.used == 1 && state.issued == 0 && state.next == 7001, "used %llu next %llu",
          (unsigned long long)state.used, (unsigned long long)state.next);
}

/* A start the chip refuses: the number never reached it and goes back to the series. */
static void a_board_fails(tavoxline_store* store) {
    tavoxline_board_options options = board_options("c-line");
    options.verify = 1;
    int32_t result = -1;
    char* records = NULL;
    const tavoxline_status status =
        tavoxline_program_board(store, 1, &options, &result, &records, error);
    CHECK(status == TAVOXLINE_DEVICE_FAILED, "status %d: %s", status, error);
    CHECK(result == SignatureErr, "result %d", result);
    CHECK(strcmp(error, "wrong device ID") == 0, "error \"%s\"", error);
    /* A failed board still yields records. The program step is recorded with its error, but no
       verify entry may appear although verify was asked for, because the cycle ended before that
       step. */
    CHECK(records != NULL && strstr(records, "\"result\":\"SignatureErr\"") != NULL &&
              strstr(records, "\"verify\"") == NULL,
          "%s", records ? records : "(none)");
    tavoxline_free(records);
    /* This board drew 7001, which moved next on to 7002. Giving the number back does not wind next
       back; 7001 is counted under returned instead. */
    const tavoxline_series_state state = series_now(store, "c-line");
    CHECK(state.returned == 1 && state.next == 7002, "returned %llu next %llu",
          (unsigned long long)state.returned, (unsigned long long)state.next);
}

/* A number the part has no room for: checked against the project's part before it is sent,
   so it goes back to the series. */
static void a_number_beyond_the_part(tavoxline_store* store) {
    tavoxline_board_options options = board_options("c-line");
    options.serial_address = 0x400; /* the ATmega328P's EEprom ends at 0x3FF */
    int32_t result = -1;
    /* Null is passed for the records here, so this also covers a caller that does not want them. */
    const tavoxline_status status =
        tavoxline_program_board(store, 0, &options, &result, NULL, error);
    CHECK(status == TAVOXLINE_DEVICE_FAILED, "status %d: %s", status, error);
    CHECK(result == ParmErr, "result %d", result);
    CHECK(strstr(error, "the serial number at eeprom 0x400 (4 bytes) cannot be written") != NULL,
          "error \"%s\"", error);
    /* The board drew the returned 7001 again instead of a new number, so next stays at 7002.
       Returned is still 1 after this second give-back, since it counts the numbers now in that
       state and not the times it happened. */
    const tavoxline_series_state state = series_now(store, "c-line");
    CHECK(state.returned == 1 && state.issued == 0 && state.next == 7002,
          "returned %llu issued %llu next %llu", (unsigned long long)state.returned,
          (unsigned long long)state.issued, (unsigned long long)state.next);
}

/* A gang: each channel's board on a thread of its own, all drawing through one store handle. */
struct gang_board {
    tavoxline_store* store;
    int32_t channel;
    tavoxline_status status;
    int32_t result;
    /* Each thread needs its own buffer, as two calls running at once would overwrite each other's
       text in the file-wide one. */
    char error[TAVOXLINE_TEXT_MAX];
};

/* The outcome travels in the gang_board, not in the thread's return value, and no CHECK runs here,
   so the plain failures counter is touched by the main thread alone. */
static void* program_on_its_thread(void* argument) {
    struct gang_board* board = argument;
    tavoxline_board_options options = board_options("c-line");
    options.verify = 1;
    board->status = tavoxline_program_board(board->store, board->channel, &options, &board->result,
                                            NULL, board->error);
    return NULL;
}

static void a_gang_shares_its_store(tavoxline_store* store) {
    /* The later check on used is relative to this state, so it does not depend on how many boards
       passed earlier. */
    const tavoxline_series_state before = series_now(store, "c-line");
    struct gang_board boards[2];
    pthread_t threads[2];
    for (int i = 0; i < 2; ++i) {
        memset(&boards[i], 0, sizeof boards[i]);
        boards[i].store = store;
        boards[i].channel = i;
        CHECK(pthread_create(&threads[i], NULL, program_on_its_thread, &boards[i]) == 0,
              "thread %d", i);
    }
    /* Both threads must have ended before the results are read. The boards also live on this
       function's stack, so it may not return while a thread still writes to them. */
    for (int i = 0; i < 2; ++i)
        pthread_join(threads[i], NULL);
    CHECK(boards[0].status == TAVOXLINE_OK && boards[0].result == progDone, "channel 0: %d %s",
          boards[0].status, boards[0].error);
    CHECK(boards[1].status == TAVOXLINE_DEVICE_FAILED && boards[1].result == SignatureErr,
          "channel 1: %d %s", boards[1].status, boards[1].error);
    /* One number used, one given back; none lost, none twice. */
    const tavoxline_series_state after = series_now(store, "c-line");
    CHECK(after.used == before.used + 1 && after.returned >= 1 && after.issued == 0,
          "used %llu returned %llu issued %llu", (unsigned long long)after.used,
          (unsigned long long)after.returned, (unsigned long long)after.issued);
}

/* A store that cannot be reached when the number is to be issued: nothing is sent. */
static void a_store_that_is_out(const char* folder) {
    /* A plain file is put where the store's location needs a folder, so no database can be created
       below it. */
    char path[4096];
    snprintf(path, sizeof path, "%s/not-a-folder", folder);
    FILE* file = fopen(path, "w");
    if (file != NULL)
        fclose(file);
    char location[4200];
    snprintf(location, sizeof location, "sqlite:%s/line.db", path);
    tavoxline_store* out = NULL;
    /* Opening succeeds even though the location is unusable; the fault shows only when
       program_board asks for a number. */
    CHECK(tavoxline_store_open(location, &out, error) == TAVOXLINE_OK, "open: %s", error);
    tavoxline_board_options options = board_options("c-line");
    int32_t result = -1;
    char* records = NULL;
    const tavoxline_status status =
        tavoxline_program_board(out, 0, &options, &result, &records, error);
    CHECK(status == TAVOXLINE_STORE_UNREACHABLE, "status %d: %s", status, error);
    CHECK(result == FileErr, "result %d", result);
    CHECK(strstr(error, "no serial number issued") != NULL, "error \"%s\"", error);
    CHECK(records == NULL, "records given");
    tavoxline_store_close(out);
}

/* No store and no series: the board is programmed, nothing is recorded. */
static void a_board_without_store(void) {
    /* The serial area and address are still set, but without a series no number is drawn and the
       record carries a null serial. The null error pointer covers a caller that wants no reason
       text. */
    tavoxline_board_options options = board_options(NULL);
    int32_t result = -1;
    char* records = NULL;
    CHECK(tavoxline_program_board(NULL, 0, &options, &result, &records, NULL) == TAVOXLINE_OK,
          "without a store");
    CHECK(result == progDone, "result %d", result);
    CHECK(records != NULL && strstr(records, "\"serial\":null") != NULL, "%s",
          records ? records : "(none)");
    tavoxline_free(records);
}

/* Wrong calls do nothing: no number is issued, no record written. */
static void wrong_calls(tavoxline_store* store) {
    struct wrong {
        const char* what;
        tavoxline_store* store;
        tavoxline_board_options options;
        tavoxline_status status;
    } cases[10];
    int n = 0;
    cases[n] = (struct wrong){"series without a store", NULL, board_options("c-line"),
                              TAVOXLINE_INVALID_ARGUMENT};
    ++n;
    cases[n] =
        (struct wrong){"no project", store, board_options("c-line"), TAVOXLINE_INVALID_ARGUMENT};
    cases[n++].options.project = "";
    cases[n] =
        (struct wrong){"unknown area", store, board_options("c-line"), TAVOXLINE_INVALID_ARGUMENT};
    cases[n++].options.serial_area = 'X';
    cases[n] = (struct wrong){"unknown format", store, board_options("c-line"),
                              TAVOXLINE_INVALID_ARGUMENT};
    cases[n++].options.serial_format = "decimal";
    cases[n] = (struct wrong){"width out of range", store, board_options("c-line"),
                              TAVOXLINE_INVALID_ARGUMENT};
    /* This row changes two fields, so n moves on only with the second one. */
    cases[n].options.serial_format = "ascii";
    cases[n++].options.serial_width = 33;
    cases[n] = (struct wrong){"block across a page", store, board_options("c-line"),
                              TAVOXLINE_INVALID_ARGUMENT};
    /* Four bytes from 0xFE would lie at 0xFE to 0x101 and so cross 0x100. Unlike the address 0x400
       above, this is refused as an invalid argument before a number is drawn. */
    cases[n++].options.serial_address = 0xFE;
    cases[n] =
        (struct wrong){"negative poll", store, board_options("c-line"), TAVOXLINE_INVALID_ARGUMENT};
    cases[n++].options.poll_ms = -1;
    cases[n] = (struct wrong){"no such series", store, board_options("no-such-series"),
                              TAVOXLINE_NOT_FOUND};
    ++n;
    const tavoxline_series_state before = series_now(store, "c-line");
    for (int i = 0; i < n; ++i) {
        int32_t result = -1;
        /* Starts as a non-null pointer to show that a refused call sets it to null. A caller can
           therefore rely on the value after an error; the literal itself must never be freed. */
        char* records = (char*)"untouched";
        const tavoxline_status status =
            tavoxline_program_board(cases[i].store, 0, &cases[i].options, &result, &records, error);
        CHECK(status == cases[i].status, "%s: status %d (%s)", cases[i].what, status, error);
        CHECK(error[0] != '\0', "%s: no reason given", cases[i].what);
        CHECK(records == NULL, "%s: records given", cases[i].what);
    }
    CHECK(tavoxline_program_board(store, 0, NULL, NULL, NULL, error) == TAVOXLINE_INVALID_ARGUMENT,
          "null options");
    const tavoxline_series_state after = series_now(store, "c-line");
    CHECK(after.next == before.next && after.issued == before.issued, "a number was issued");
}

/* The reading of a status answer, as the C++ hosts read it. */
static void status_reading(void) {
    /* The code alone does not decide: progBusy means busy only with the text "Busy", and with
       another text or none it is a failure. A phase such as eraChip needs no text. */
    static const struct {
        int32_t code;
        const char* text;
        tavoxline_status_answer status;
    } cases[] = {
        {resOk, "programming", TAVOXLINE_ANSWER_STARTED},
        {prgFlash, "prog Flash", TAVOXLINE_ANSWER_PHASE},
        {eraChip, NULL, TAVOXLINE_ANSWER_PHASE},
        {progBusy, "Busy", TAVOXLINE_ANSWER_BUSY},
        {progBusy, "USB not connected!!", TAVOXLINE_ANSWER_FAILED},
        {progBusy, NULL, TAVOXLINE_ANSWER_FAILED},
        {progDone, "operation successful", TAVOXLINE_ANSWER_DONE},
        {VerifyErr, "Verify error", TAVOXLINE_ANSWER_FAILED},
        {progTimeOutErr, "communication error", TAVOXLINE_ANSWER_FAILED},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const tavoxline_status_answer got =
            tavoxline_status_answer_of(cases[i].code, cases[i].text);
        CHECK(got == cases[i].status, "%s \"%s\": %d", TPrgResultName(cases[i].code),
              cases[i].text ? cases[i].text : "(null)", got);
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s STATE-FOLDER\n", argv[0]);
        return 2;
    }
    const char* folder = argv[1];
    /* The result is not checked because the folder may exist from an earlier run. If it cannot be
       created, writing the bench file fails and is reported. */
    mkdir(folder, 0700);
    char path[4096];
    /* Nothing of a real user's: state, configuration and store in the folder. */
    setenv("XDG_STATE_HOME", folder, 1);
    snprintf(path, sizeof path, "%s/tavox.conf", folder);
    setenv("TAVOX_CONFIG", path, 1);
    unsetenv("TAVOX_DB");
    snprintf(path, sizeof path, "%s/bench.json", folder);
    write_bench(path);
    setenv("TAVOX_SIM", path, 1);
    snprintf(path, sizeof path, "%s/line.db", folder);
    /* A database left by an earlier run would continue its series, while the tests expect 7000 to
       be the first number. */
    remove(path);
    char location[4200];
    snprintf(location, sizeof location, "sqlite:%s", path);

    status_reading();
    AbortAll();
    tavoxline_store* store = NULL;
    CHECK(tavoxline_store_open(location, &store, error) == TAVOXLINE_OK, "open: %s", error);
    CHECK(tavoxline_series_open(store, "c-line", 7000, 1, NULL, NULL, error) == TAVOXLINE_OK,
          "series: %s", error);
    if (store != NULL) {
        /* The first three calls must keep this order, as they expect exact values: next is 7001
           after the first and 7002 after the second, and the third reuses the number the second
           gave back. The last two compare with a state they read themselves. */
        a_board_passes(store);
        a_board_fails(store);
        a_number_beyond_the_part(store);
        a_gang_shares_its_store(store);
        wrong_calls(store);
    }
    a_board_without_store();
    a_store_that_is_out(folder);
    tavoxline_store_close(store);
    return checks_result();
}
