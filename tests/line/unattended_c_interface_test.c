/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: GPL-3.0-or-later */

/*
 * tavoxline_unattended.h from C, as a test executive uses it: a channel fed by its host (the
 * rules on their own: one cycle per board, bounce, lost, the happenings through the callback and
 * through the wait), the debounce on its own, the wrong calls, and channels on three virtual
 * programmers (a bench file in TAVOX_SIM, fast chips, real time) with a store in a folder of its
 * own (argv[1]): run on the layer's thread with a series, stepped, and a programmer unplugged
 * while armed.
 */
#define _POSIX_C_SOURCE 200809L

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "tavoxline.h"
#include "tavoxlink.h"

#include "c_checks.h"

/* Shared by all the tests here, so a message has to be read before the next call that is given
   this buffer. */
static char error[TAVOXLINE_TEXT_MAX];

/* The happenings a callback saw, as letters: I in, S cycle started, D done, O out, L lost. */
struct seen {
    /* Always a terminated string, provided the struct was zeroed before use, because on_happening
       never writes the last byte. */
    char kinds[64];
    int count;
    /* Kept apart from last, because the board going out overwrites last while the checks still
       want the result of its cycle. */
    tavoxline_happening last_done;
    tavoxline_happening last;
};

/* A value that is none of the kinds gives '?', which no expected string contains, so it shows up
   as a mismatch. */
static char letter(tavoxline_happening_kind kind) {
    switch (kind) {
        case TAVOXLINE_BOARD_IN:
            return 'I';
        case TAVOXLINE_CYCLE_STARTED:
            return 'S';
        case TAVOXLINE_BOARD_DONE:
            return 'D';
        case TAVOXLINE_BOARD_OUT:
            return 'O';
        case TAVOXLINE_CHANNEL_LOST:
            return 'L';
    }
    return '?';
}

/* Serves as the callback and is also called directly with happenings fetched by a wait, so both
   ways leave the same letters to compare. user_data must point to a zeroed struct seen that lives
   at least as long as the channel. */
static void on_happening(void* user_data, const tavoxline_happening* h) {
    struct seen* seen = user_data;
    /* Leaves room for the closing zero. Once 63 letters are in, further ones are dropped, but last
       and last_done still follow. */
    if (seen->count + 1 < (int)sizeof seen->kinds)
        seen->kinds[seen->count++] = letter(h->kind);
    if (h->kind == TAVOXLINE_BOARD_DONE)
        seen->last_done = *h;
    seen->last = *h;
}

/*
 * A script of what the host saw, one step every 250 ms: P present, A absent, ? a read that told
 * nothing, + the cycle passed, - it failed (VerifyErr), x it ended with the card gone, g a
 * programmer that answers nothing (noProg) instead of a read.
 */
static void feed(tavoxline_unattended* line, const char* script) {
    /* Time moves on before each letter, ends of cycles included. "PP-" therefore reads present at
       250 and 500 and ends the cycle at 750. */
    int64_t at = 0;
    for (const char* c = script; *c != '\0'; ++c) {
        at += 250;
        switch (*c) {
            case 'P':
            case 'A':
            case '?':
                tavoxline_unattended_feed(line,
                                          *c == 'P'   ? TAVOXLINE_PRESENT
                                          : *c == 'A' ? TAVOXLINE_ABSENT
                                                      : TAVOXLINE_UNKNOWN,
                                          at);
                break;
            case '+':
                /* The end is passed on even if no cycle is running; the script "A+A" relies on
                   this to show that such an end counts for nothing. */
                tavoxline_unattended_cycle_ended(line, progDone, "operation successful", at);
                break;
            case '-':
                tavoxline_unattended_cycle_ended(line, VerifyErr, "Verify error", at);
                break;
            case 'x':
                tavoxline_unattended_cycle_ended(line, MMCnoMedia, "no media", at);
                break;
            case 'g':
                tavoxline_unattended_feed_answer(line, noProg, "Tavo not found", at);
                break;
        }
    }
}

static void a_fed_channel_keeps_the_rules(void) {
    /* In "AAPP+PPPPAAPP+" the second P settles the board as in and starts its cycle (I, S), and +
       ends it (D). The four further P change nothing, the second A takes the board out (O), and
       the next PP begins again: ISDOISD with 2 passed. In "PP-PPAPPPP" a single A is not enough to
       count as out, so there is no second cycle. */
    static const struct {
        const char* script;
        const char* kinds;
        tavoxline_channel_state state;
        int32_t passed, failed;
    } cases[] = {
        {"AAPP+PPPPAAPP+", "ISDOISD", TAVOXLINE_PASSED, 2, 0}, /* one cycle per board */
        {"APAPA?P?PA", "", TAVOXLINE_ARMED, 0, 0},             /* bounce starts nothing */
        {"PP-PPAPPPP", "ISD", TAVOXLINE_FAILED, 0, 1},         /* a failed board is not retried */
        {"PP-AAPP+", "ISDOISD", TAVOXLINE_PASSED, 1, 1},       /* until it is out and back */
        {"PPxPPAA", "ISDL", TAVOXLINE_LOST, 0, 1},             /* the card gone in a cycle */
        {"AAgPP", "L", TAVOXLINE_LOST, 0, 0},                  /* no programmer while armed */
        {"A+A", "", TAVOXLINE_ARMED, 0, 0},                    /* an end without a cycle */
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        struct seen seen;
        memset(&seen, 0, sizeof seen);
        tavoxline_unattended* line = NULL;
        CHECK(tavoxline_unattended_new(7, on_happening, &seen, &line) == TAVOXLINE_OK, "new");
        feed(line, cases[i].script);
        CHECK(strcmp(seen.kinds, cases[i].kinds) == 0, "%s: happenings %s, not %s", cases[i].script,
              seen.kinds, cases[i].kinds);
        /* The counts start at -1, which no channel can have, so a value the call fails to write is
           noticed. */
        tavoxline_channel_state state = TAVOXLINE_ARMED;
        int32_t passed = -1, failed = -1, running = -1;
        char reason[TAVOXLINE_TEXT_MAX];
        CHECK(tavoxline_unattended_state(line, &state, &passed, &failed, reason, &running) ==
                  TAVOXLINE_OK,
              "state");
        /* The running flag must be 0, since a fed channel has no thread and moves only when the
           host calls it. */
        CHECK(state == cases[i].state && passed == cases[i].passed && failed == cases[i].failed &&
                  running == 0,
              "%s: %s %d/%d", cases[i].script, tavoxline_channel_state_name(state), passed, failed);
        /* Rows that expect no happening leave seen zeroed, and its channel would then be 0 and not
           7. */
        if (seen.count > 0)
            CHECK(seen.last.channel == 7, "%s: channel %d", cases[i].script, seen.last.channel);
        tavoxline_unattended_close(line);
    }

    /* The times: from the first present read to the end, from the end to the first absent. */
    struct seen seen;
    memset(&seen, 0, sizeof seen);
    tavoxline_unattended* line = NULL;
    tavoxline_unattended_new(0, on_happening, &seen, &line);
    feed(line, "AP?PP+PPAA");
    /* The reads fall at A 250, P 500, ? 750, P 1000, P 1250, and the cycle ends at 1500. The
       unknown read breaks the first run of P, so the board counts as present from 1000, which
       gives 500 ms. The host ran this cycle itself, so there are no records and no serial number. */
    CHECK(seen.last_done.passed && seen.last_done.present_to_done_ms == 500 &&
              seen.last_done.result == progDone &&
              strcmp(seen.last_done.text, "operation successful") == 0 &&
              seen.last_done.records_json == NULL && !seen.last_done.has_serial,
          "done: %d %lld %s", seen.last_done.passed, (long long)seen.last_done.present_to_done_ms,
          seen.last_done.text);
    /* The first A after the end comes at 2250, and 2250 - 1500 = 750. The second A only confirms
       it, so the time does not include the debounce. The channel is already armed when the board
       is reported out. */
    CHECK(seen.last.kind == TAVOXLINE_BOARD_OUT && seen.last.done_to_gone_ms == 750 &&
              seen.last.state == TAVOXLINE_ARMED && seen.last.boards_passed == 1,
          "out: %c %lld", letter(seen.last.kind), (long long)seen.last.done_to_gone_ms);
    tavoxline_unattended_close(line);

    /* Without a callback the happenings wait, in order, for the host. */
    line = NULL;
    tavoxline_unattended_new(3, NULL, NULL, &line);
    feed(line, "PP-");
    char kinds[8] = "";
    tavoxline_happening h;
    /* At most 7 letters go into the 8 bytes, so the zero at the end survives. The loop stops at a
       wait that finds nothing. The checks below still read the last happening from h, so such a
       wait must leave h as it was. */
    for (int n = 0; n < 7 && tavoxline_unattended_wait(line, &h, 0) == TAVOXLINE_OK; ++n)
        kinds[n] = letter(h.kind);
    CHECK(strcmp(kinds, "ISD") == 0, "waited for %s", kinds);
    CHECK(h.kind == TAVOXLINE_BOARD_DONE && h.result == VerifyErr && !h.passed &&
              strcmp(h.text, "Verify error") == 0,
          "the failed board: %d %s", h.result, h.text);
    /* Nothing can arrive without a thread or a call from the host, so the answer has to come
       without using up the 60 seconds. */
    CHECK(tavoxline_unattended_wait(line, &h, 60000) == TAVOXLINE_NOT_FOUND,
          "a channel that does not run does not wait");
    tavoxline_unattended_close(line);
}

/* The debounce on its own: reads as letters, the settled state after each ('-': nothing). */
static void the_debounce_on_its_own(void) {
    static const struct {
        const char* reads;
        const char* settled;
    } cases[] = {
        {"PP", "-P"}, {"PPAA", "-PPA"}, {"PAPAPA", "------"}, {"P?P", "---"}, {"PP??AA", "-PPPPA"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        /* The whole state lies in this variable of the caller, so a new start value for each row
           is enough and there is nothing to close. */
        tavoxline_debounce debounce = TAVOXLINE_DEBOUNCE_START;
        char settled[16] = "";
        for (size_t n = 0; cases[i].reads[n] != '\0'; ++n) {
            const char c = cases[i].reads[n];
            tavoxline_debounce_feed(&debounce,
                                    c == 'P'   ? TAVOXLINE_PRESENT
                                    : c == 'A' ? TAVOXLINE_ABSENT
                                               : TAVOXLINE_UNKNOWN,
                                    (int64_t)n * 100, NULL);
            settled[n] = debounce.settled == TAVOXLINE_PRESENT  ? 'P'
                         : debounce.settled == TAVOXLINE_ABSENT ? 'A'
                                                                : '-';
        }
        CHECK(strcmp(settled, cases[i].settled) == 0, "%s: %s, not %s", cases[i].reads, settled,
              cases[i].settled);
    }
    /* The feed returns 1 only for the read that settles a new state, 0 for every other valid read,
       and -1 for wrong arguments. The date it gives is that of the first read of the run: P at 250
       and 500 settles at 500 but is dated 250. */
    tavoxline_debounce debounce = TAVOXLINE_DEBOUNCE_START;
    int64_t since = -1;
    CHECK(tavoxline_debounce_feed(&debounce, TAVOXLINE_ABSENT, 0, &since) == 0, "one read");
    CHECK(tavoxline_debounce_feed(&debounce, TAVOXLINE_PRESENT, 250, &since) == 0, "a change");
    CHECK(tavoxline_debounce_feed(&debounce, TAVOXLINE_PRESENT, 500, &since) == 1 && since == 250,
          "settled, dated %lld", (long long)since);
    CHECK(tavoxline_debounce_feed(&debounce, TAVOXLINE_PRESENT, 750, &since) == 0, "once");
    CHECK(tavoxline_debounce_feed(&debounce, (tavoxline_presence)7, 1000, &since) == -1 &&
              tavoxline_debounce_feed(NULL, TAVOXLINE_PRESENT, 1000, &since) == -1,
          "a read out of range");
}

/* Everything left at zero means not wanted: no store, no series and no callback, so happenings
   wait for the host. The 5 ms between polls keep the real-time tests short. The struct holds only
   the pointer to the project name, so that text must outlive it. */
static tavoxline_unattended_options options_for(const char* project) {
    tavoxline_unattended_options options;
    memset(&options, 0, sizeof options);
    options.board.project = project;
    options.board.poll_ms = 5;
    options.board.timeout_ms = 20000;
    return options;
}

/* The options are spoiled one field at a time and put right before the next call, so each refusal
   has a single cause. */
static void wrong_calls(void) {
    tavoxline_unattended* fed = NULL;
    tavoxline_unattended_new(0, NULL, NULL, &fed);
    tavoxline_unattended_options options = options_for("Demo328P.PACK");
    /* Not a real channel; it shows that the refused open writes NULL. */
    tavoxline_unattended* line = (tavoxline_unattended*)1;
    tavoxline_happening h;
    CHECK(tavoxline_unattended_new(0, NULL, NULL, NULL) == TAVOXLINE_INVALID_ARGUMENT, "new");
    CHECK(tavoxline_unattended_open(0, NULL, &line, error) == TAVOXLINE_INVALID_ARGUMENT &&
              line == NULL,
          "no options");
    options.board.project = "";
    CHECK(tavoxline_unattended_open(0, &options, &line, error) == TAVOXLINE_INVALID_ARGUMENT,
          "no project");
    options.board.project = "Demo328P.PACK";
    CHECK(tavoxline_unattended_open(16, &options, &line, error) == TAVOXLINE_INVALID_ARGUMENT,
          "channel 16");
    /* The store is still NULL from options_for, and a series has no numbers without one. The
       message must point to the store, the part that is missing. */
    options.board.series = "c-auto";
    CHECK(tavoxline_unattended_open(0, &options, &line, error) == TAVOXLINE_INVALID_ARGUMENT &&
              strstr(error, "store") != NULL,
          "a series without a store: %s", error);
    CHECK(tavoxline_unattended_feed(fed, (tavoxline_presence)3, 0) == TAVOXLINE_INVALID_ARGUMENT,
          "a read out of range");
    CHECK(tavoxline_unattended_feed(fed, TAVOXLINE_PRESENT, -1) == TAVOXLINE_INVALID_ARGUMENT,
          "a time before the start");
    CHECK(tavoxline_unattended_feed(NULL, TAVOXLINE_PRESENT, 0) == TAVOXLINE_INVALID_ARGUMENT,
          "feed null");
    /* A channel made by tavoxline_unattended_new has no programmer to read. Its reads come from
       the host alone, so it can be neither stepped nor run. */
    CHECK(tavoxline_unattended_step(fed, error) == TAVOXLINE_INVALID_ARGUMENT,
          "a fed channel is not stepped");
    CHECK(tavoxline_unattended_run(fed, error) == TAVOXLINE_INVALID_ARGUMENT,
          "a fed channel does not run");
    CHECK(tavoxline_unattended_wait(fed, &h, -1) == TAVOXLINE_INVALID_ARGUMENT, "negative wait");
    CHECK(tavoxline_unattended_wait(fed, NULL, 0) == TAVOXLINE_INVALID_ARGUMENT, "no happening");
    CHECK(tavoxline_unattended_state(NULL, NULL, NULL, NULL, NULL, NULL) ==
              TAVOXLINE_INVALID_ARGUMENT,
          "state null");
    CHECK(tavoxline_unattended_stop(NULL) == TAVOXLINE_INVALID_ARGUMENT, "stop null");
    /* Closing NULL is allowed and does nothing. */
    tavoxline_unattended_close(NULL);
    tavoxline_unattended_close(fed);
}

/* Waits (at most 20 s) for a happening of `kind`; the happenings before it are kept in `seen`. */
static int wait_for(tavoxline_unattended* line, tavoxline_happening_kind kind, struct seen* seen,
                    tavoxline_happening* out) {
    /* 40 waits of 500 ms make up the limit. NOT_FOUND means that nothing came this time, so the
       loop tries again; any other error ends it at once with 0. *out is written only on success. */
    for (int i = 0; i < 40; ++i) {
        tavoxline_happening h;
        const tavoxline_status status = tavoxline_unattended_wait(line, &h, 500);
        if (status == TAVOXLINE_NOT_FOUND)
            continue;
        if (status != TAVOXLINE_OK)
            return 0;
        /* Noted before the comparison, so the awaited happening is part of seen as well. The
           letters add up over several calls with the same seen. */
        on_happening(seen, &h);
        if (h.kind == kind) {
            *out = h;
            return 1;
        }
    }
    return 0;
}

/* The place of a programmer in the list is the channel number the tests open: 0, 1 and 2. The file
   has to be complete before a call opens a programmer, because that is where the library finds its
   virtual ones. */
static void write_bench(const char* path) {
    FILE* bench = fopen(path, "w");
    CHECK(bench != NULL, "cannot write %s", path);
    if (bench == NULL)
        return;
    /* Times of one or two milliseconds let a whole cycle finish long before the board on channel 1
       leaves at 3 s. */
    const char* fast =
        "\"timing\": {\"erase_ms\": 2, \"flash_page_ms\": 1, \"verify_page_ms\": 1, "
        "\"eeprom_page_ms\": 1, \"userrow_ms\": 1, \"fuses_ms\": 1}";
    /* 0: a board with another chip, always in; 1: a board in from the start and out at 3 s;
       2: an empty socket, its programmer unplugged at 5 s. */
    fprintf(bench,
            "{\"programmers\": [{%s, \"faults\": {\"wrong_signature\": true}}, "
            "{%s, \"board\": {\"present\": true, \"toggle_at_ms\": [3000]}}, "
            "{%s, \"board\": {\"present\": false}, \"unplug_at_ms\": 5000}]}\n",
            fast, fast, fast);
    fclose(bench);
}

/* The bench runs in real time, so the order of the three parts counts: the board on channel 1
   leaves at 3 s and the programmer of channel 2 goes at 5 s. Slow steps put in front of them would
   eat into that time. */
static void channels_on_programmers(tavoxline_store* store) {
    tavoxline_unattended_options options;
    tavoxline_happening h;
    struct seen seen;
    tavoxline_channel_state state = TAVOXLINE_ARMED;
    tavoxline_presence read = TAVOXLINE_UNKNOWN;

    /* On the layer's thread, with a number from the series for the board. */
    options = options_for("Demo328P.PACK");
    /* The channel uses the caller's store and does not take it over, so the store must stay open
       until this channel is closed. */
    options.store = store;
    options.board.series = "c-auto";
    options.board.serial_area = 'E';
    options.board.serial_address = 0x10;
    options.board.verify = 1;
    tavoxline_unattended* running = NULL;
    CHECK(tavoxline_unattended_open(1, &options, &running, error) == TAVOXLINE_OK, "open 1: %s",
          error);
    /* The call returns while the cycle goes on in the layer's thread; from here the happenings are
       fetched with wait_for. */
    CHECK(tavoxline_unattended_run(running, error) == TAVOXLINE_OK, "run: %s", error);
    memset(&seen, 0, sizeof seen);
    CHECK(wait_for(running, TAVOXLINE_BOARD_DONE, &seen, &h), "no board done: %s", seen.kinds);
    /* 5000 is the first number of c-auto. That holds only because main deletes the old store file
       and nothing else draws from the series. */
    CHECK(h.passed && h.result == progDone && h.has_serial && h.serial == 5000 &&
              h.records_json != NULL && strstr(h.records_json, "\"verify\"") != NULL,
          "the board: %d %d %d %llu %s", h.passed, h.result, h.has_serial,
          (unsigned long long)h.serial, h.text);
    CHECK(wait_for(running, TAVOXLINE_BOARD_OUT, &seen, &h), "not out: %s", seen.kinds);
    /* The earlier wait left ISD in seen and this one added the O. The time is above 0 because the
       cycle is done well before the board leaves. */
    CHECK(strcmp(seen.kinds, "ISDO") == 0 && h.done_to_gone_ms > 0 && h.state == TAVOXLINE_ARMED,
          "running: %s, %lld ms", seen.kinds, (long long)h.done_to_gone_ms);
    int32_t still = 0;
    CHECK(tavoxline_unattended_stop(running) == TAVOXLINE_OK, "stop");
    /* The running flag is read only after this wait has ended, and not straight after the stop. An
       end with NOT_FOUND also shows that no further happening was left over. */
    CHECK(tavoxline_unattended_wait(running, &h, 20000) == TAVOXLINE_NOT_FOUND,
          "the stopped channel's wait ends");
    tavoxline_unattended_state(running, NULL, NULL, NULL, NULL, &still);
    CHECK(still == 0, "stopped");
    tavoxline_unattended_close(running);
    tavoxline_series_state series;
    memset(&series, 0, sizeof series);
    tavoxline_series_read(store, "c-auto", &series, error);
    /* The passed cycle settled its own number, so the host has nothing left to do for it. The
       struct was zeroed, so a failed read shows as used 0. */
    CHECK(series.used == 1 && series.issued == 0, "the number is used: %llu used, %llu issued",
          (unsigned long long)series.used, (unsigned long long)series.issued);

    /* Stepped: the second read brings the board and runs its whole cycle, which fails. */
    options = options_for("Demo328P.PACK");
    tavoxline_unattended* stepped = NULL;
    CHECK(tavoxline_unattended_open(0, &options, &stepped, error) == TAVOXLINE_OK, "open 0: %s",
          error);
    memset(&seen, 0, sizeof seen);
    /* A probe looks at the socket without feeding the channel. Therefore the next wait finds
       nothing, and two full steps are still needed to settle the board. The result and the text
       may be NULL when the host does not want them. */
    CHECK(tavoxline_unattended_probe(stepped, &read, NULL, NULL) == TAVOXLINE_OK &&
              read == TAVOXLINE_PRESENT,
          "a probe for the host: %d", read);
    CHECK(tavoxline_unattended_wait(stepped, &h, 0) == TAVOXLINE_NOT_FOUND,
          "the channel is not told of it");
    CHECK(tavoxline_unattended_step(stepped, error) == TAVOXLINE_OK, "step: %s", error);
    CHECK(tavoxline_unattended_wait(stepped, &h, 0) == TAVOXLINE_NOT_FOUND,
          "one read settles nothing");
    /* The second equal read settles the board, and this same call then runs the cycle to its end.
       All three happenings are waiting when it returns. */
    CHECK(tavoxline_unattended_step(stepped, error) == TAVOXLINE_OK, "step: %s", error);
    while (tavoxline_unattended_wait(stepped, &h, 0) == TAVOXLINE_OK)
        on_happening(&seen, &h);
    CHECK(strcmp(seen.kinds, "ISD") == 0, "stepped: %s", seen.kinds);
    /* The bench gives programmer 0 a wrong signature, so the cycle is refused before anything is
       programmed. */
    CHECK(!seen.last_done.passed && seen.last_done.result == SignatureErr, "the other chip: %d %s",
          seen.last_done.result, seen.last_done.text);
    CHECK(seen.last_done.records_json != NULL && strstr(h.records_json, "\"program\"") != NULL,
          "its record: %s", h.records_json ? h.records_json : "(none)");
    tavoxline_unattended_state(stepped, &state, NULL, NULL, NULL, NULL);
    CHECK(state == TAVOXLINE_FAILED, "stepped: %s", tavoxline_channel_state_name(state));
    tavoxline_unattended_close(stepped);

    /* Unplugged while armed: out, for its programmer. The callback hears it. */
    memset(&seen, 0, sizeof seen);
    options = options_for("DemoX128.PACK");
    options.on_happening = on_happening;
    /* seen lies on this function's stack and the channel keeps its address, so the channel is
       closed before the function returns. */
    options.user_data = &seen;
    tavoxline_unattended* unplugged = NULL;
    CHECK(tavoxline_unattended_open(2, &options, &unplugged, error) == TAVOXLINE_OK, "open 2: %s",
          error);
    tavoxline_unattended_run(unplugged, error);
    int32_t run = 1;
    /* Ends when the channel stops by itself, or after 100 turns if it never does, so that a
       channel that misses the unplugging cannot hang the test. */
    for (int i = 0; i < 100 && run; ++i) {
        tavoxline_unattended_wait(unplugged, &h, 200); /* with a callback nothing waits */
        tavoxline_unattended_state(unplugged, &state, NULL, NULL, NULL, &run);
    }
    char reason[TAVOXLINE_TEXT_MAX] = "";
    tavoxline_unattended_state(unplugged, &state, NULL, NULL, reason, &run);
    /* The callback may write to seen for as long as the channel runs, so seen is checked only
       after the loop. */
    CHECK(!run && state == TAVOXLINE_LOST && strcmp(reason, "communication error") == 0,
          "unplugged: %s, %s", tavoxline_channel_state_name(state), reason);
    CHECK(strcmp(seen.kinds, "L") == 0 && seen.last.channel == 2, "unplugged: %s", seen.kinds);
    /* resNone and the empty text are start values that the probe has to replace. read still holds
       PRESENT from the probe of channel 0, so UNKNOWN can only come from this call. */
    int32_t result = resNone;
    char text[TAVOXLINE_TEXT_MAX] = "";
    CHECK(tavoxline_unattended_probe(unplugged, &read, &result, text) == TAVOXLINE_DEVICE_FAILED &&
              read == TAVOXLINE_UNKNOWN && result != resNone && text[0] != '\0',
          "a probe of the gone programmer: %d %s", result, text);
    tavoxline_unattended_close(unplugged);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s STATE-FOLDER\n", argv[0]);
        return 2;
    }
    const char* folder = argv[1];
    mkdir(folder, 0700);
    /* Used for one path after another. That is allowed because setenv copies its value and does
       not keep the pointer. */
    char path[4096];
    /* Nothing of a real user's: state, configuration and store in the folder. */
    setenv("XDG_STATE_HOME", folder, 1);
    snprintf(path, sizeof path, "%s/tavox.conf", folder);
    setenv("TAVOX_CONFIG", path, 1);
    unsetenv("TAVOX_DB");
    snprintf(path, sizeof path, "%s/bench.json", folder);
    write_bench(path);
    /* Set before any programmer is opened, so that the channels find the virtual programmers and
       not real ones. */
    setenv("TAVOX_SIM", path, 1);
    snprintf(path, sizeof path, "%s/line.db", folder);
    /* With the store of an earlier run c-auto would carry on after 5000, and both the serial
       number and the count of used numbers would be wrong. */
    remove(path);
    /* Longer than path, to leave room for the prefix. */
    char location[4200];
    snprintf(location, sizeof location, "sqlite:%s", path);

    a_fed_channel_keeps_the_rules();
    the_debounce_on_its_own();
    wrong_calls();
    AbortAll();
    tavoxline_store* store = NULL;
    CHECK(tavoxline_store_open(location, &store, error) == TAVOXLINE_OK, "open: %s", error);
    /* Step 1 and no end. The series has to exist before channel 1 draws from it. */
    CHECK(tavoxline_series_open(store, "c-auto", 5000, 1, NULL, NULL, error) == TAVOXLINE_OK,
          "series: %s", error);
    if (store != NULL)
        channels_on_programmers(store);
    /* Comes after the channels are closed, since channel 1 works with this store. If the open
       failed, this closes NULL, which is allowed. */
    tavoxline_store_close(store);
    return checks_result();
}
