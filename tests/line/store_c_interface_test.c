/* SPDX-FileCopyrightText: 2026 The TavoxLink developers */
/* SPDX-License-Identifier: GPL-3.0-or-later */

/*
 * tavoxline_store.h from C, as a test executive that runs its own cycles uses it: a store in a
 * folder of its own (argv[1]), a series drawn from, settled and recorded, the report, and every
 * status the header promises for a wrong call.
 */
#define _POSIX_C_SOURCE 200809L

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tavoxline.h"

#include "c_checks.h"

/* Shared by every test in the program. A message has to be examined before the next call that is
   given this buffer, which may write over it. */
static char error[TAVOXLINE_TEXT_MAX];

/* The caller owns the handle and closes it with tavoxline_store_close. A failed open yields NULL,
   which callers test before going on. A NULL location leaves the choice of store to the library. */
static tavoxline_store* open_store(const char* location) {
    tavoxline_store* store = NULL;
    const tavoxline_status status = tavoxline_store_open(location, &store, error);
    CHECK(status == TAVOXLINE_OK && store != NULL, "open %s: %d %s", location, status, error);
    return store;
}

/* The text belongs to the caller, who releases it with tavoxline_free. It is NULL when the report
   failed, so callers test it before searching in it. */
static char* report(tavoxline_store* store, const tavoxline_report_filter* filter) {
    char* json = NULL;
    const tavoxline_status status = tavoxline_store_report(store, filter, &json, error);
    CHECK(status == TAVOXLINE_OK && json != NULL, "report: %d %s", status, error);
    return json;
}

/* Numbers come in order, returned ones first, never past the end; a clash or an end is refused
   and issues nothing. */
static void series_issue_settle_and_end(tavoxline_store* store) {
    /* Start 100 and step 5 up to 115 make exactly four numbers: 100, 105, 110 and 115. The first
       gang takes three, which leaves one fresh number for the test of the end. */
    const uint64_t end = 115;
    tavoxline_series_state state;
    /* Filled with a pattern that is not zero, so that a counter the open forgets to write cannot
       pass for the expected 0. */
    memset(&state, 0xEE, sizeof state);
    CHECK(tavoxline_series_open(store, "board-a", 100, 5, &end, &state, error) == TAVOXLINE_OK,
          "open series: %s", error);
    CHECK(state.start == 100 && state.step == 5 && state.has_end == 1 && state.end == 115 &&
              state.next == 100 && state.issued == 0 && state.imported == 0,
          "new series: start %llu next %llu", (unsigned long long)state.start,
          (unsigned long long)state.next);
    /* The same definition again is the same series; another one is refused with the stored. */
    CHECK(tavoxline_series_open(store, "board-a", 100, 5, &end, NULL, error) == TAVOXLINE_OK, "%s",
          error);
    /* Only the step differs from the stored definition, so the refusal can rest on nothing else.
       The message must give the stored step, 5, and not the requested 1. */
    CHECK(tavoxline_series_open(store, "board-a", 100, 1, &end, NULL, error) ==
              TAVOXLINE_STORE_REFUSED,
          "another step accepted");
    CHECK(strstr(error, "step 5") != NULL, "the refusal names the stored step: %s", error);

    /* The recipients fill in less and less, down to one that has nothing but its channel. Each
       still gets a number, and numbers[i] belongs to gang[i]. */
    const tavoxline_recipient gang[3] = {{"5A170001", 0, NULL, "DEMO.PACK"},
                                         {"5A170002", 1, "bench-7", "DEMO.PACK"},
                                         {NULL, 2, NULL, NULL}};
    uint64_t numbers[3] = {0, 0, 0};
    CHECK(tavoxline_series_issue(store, "board-a", gang, 3, numbers, error) == TAVOXLINE_OK,
          "issue: %s", error);
    CHECK(numbers[0] == 100 && numbers[1] == 105 && numbers[2] == 110, "issued %llu %llu %llu",
          (unsigned long long)numbers[0], (unsigned long long)numbers[1],
          (unsigned long long)numbers[2]);

    const uint64_t used[1] = {100};
    const uint64_t back[1] = {105};
    /* A settle call carries one fate for all its numbers, so the used and the returned number take
       two calls. */
    CHECK(tavoxline_series_settle(store, "board-a", used, 1, TAVOXLINE_NUMBER_USED, error) ==
              TAVOXLINE_OK,
          "%s", error);
    CHECK(tavoxline_series_settle(store, "board-a", back, 1, TAVOXLINE_NUMBER_RETURNED, error) ==
              TAVOXLINE_OK,
          "%s", error);
    /* Settling a used number again changes nothing: it never comes back. */
    CHECK(tavoxline_series_settle(store, "board-a", used, 1, TAVOXLINE_NUMBER_RETURNED, error) ==
              TAVOXLINE_OK,
          "%s", error);
    CHECK(tavoxline_series_read(store, "board-a", &state, error) == TAVOXLINE_OK, "%s", error);
    /* Of the three issued numbers 100 is used, 105 is returned and 110 is still open, hence one of
       each. The returned 105 does not pull next back: it waits apart, and next stays at 115. */
    CHECK(state.next == 115 && state.issued == 1 && state.used == 1 && state.returned == 1,
          "after settling: next %llu issued %llu used %llu returned %llu",
          (unsigned long long)state.next, (unsigned long long)state.issued,
          (unsigned long long)state.used, (unsigned long long)state.returned);

    /* Two are wanted, the returned 105 and the last, 115; then none is left. */
    CHECK(tavoxline_series_issue(store, "board-a", gang, 2, numbers, error) == TAVOXLINE_OK, "%s",
          error);
    /* The returned number goes to the first recipient and the fresh one to the second. The end is
       itself a number of the series, so 115 may still be issued. */
    CHECK(numbers[0] == 105 && numbers[1] == 115, "issued %llu %llu",
          (unsigned long long)numbers[0], (unsigned long long)numbers[1]);
    /* 7 is no number of this series, so it shows whether the refused call touched the array. */
    numbers[0] = 7;
    CHECK(tavoxline_series_issue(store, "board-a", gang, 1, numbers, error) ==
              TAVOXLINE_STORE_REFUSED,
          "a number past the end");
    CHECK(numbers[0] == 7, "a refused issue wrote a number");
    /* Three are open again: 110 from the first issue, and 105 and 115 from the second. No returned
       number is left, because 105 went out once more. */
    CHECK(tavoxline_series_read(store, "board-a", &state, error) == TAVOXLINE_OK &&
              state.issued == 3 && state.returned == 0,
          "the refused issue changed the series");

    /* An unknown series is NOT_FOUND, while an exhausted one is STORE_REFUSED. Issuing does not
       create a series as a side effect. */
    CHECK(tavoxline_series_issue(store, "nowhere", gang, 1, numbers, error) == TAVOXLINE_NOT_FOUND,
          "issue from no series");
    CHECK(tavoxline_series_read(store, "nowhere", &state, error) == TAVOXLINE_NOT_FOUND,
          "read of no series");
    CHECK(strstr(error, "nowhere") != NULL, "the message names the series: %s", error);
}

/* A record as tavox --json writes it is counted in the report, which names the filter. */
static void records_and_report(tavoxline_store* store) {
    /* A record with many fields filled in. Its result agrees with its code; wrong_records shows
       that a pair which disagrees is refused. */
    const char* passed =
        "{\"time\": \"2027-01-02T10:00:00.250Z\", \"programmer\": \"5A170001\", \"channel\": 0, "
        "\"action\": \"program\", \"project\": \"DEMO.PACK\", \"serial\": 100, \"series\": "
        "\"board-a\", \"phases\": [\"erase\", \"prog Flash\"], \"result\": \"progDone\", "
        "\"code\": 2, \"text\": \"done\", \"passed\": true, \"duration_ms\": 1500, "
        "\"simulated\": false, \"data\": {}}";
    /* This record has a code but no result name. The report below must still list the failure as
       VerifyErr, so the name is found from code 27. */
    const char* failed =
        "{\"time\": \"2027-01-02T11:00:00Z\", \"action\": \"program\", \"project\": "
        "\"DEMO.PACK\", \"code\": 27, \"passed\": false, \"simulated\": false}";
    /* Like the passed record in project and outcome, but simulated. If the default report counted
       it, the passed count would be 2. */
    const char* simulated =
        "{\"time\": \"2027-01-02T12:00:00Z\", \"action\": \"program\", \"project\": "
        "\"DEMO.PACK\", \"code\": 2, \"passed\": true, \"simulated\": true}";
    const char* other_project =
        "{\"time\": \"2026-12-24T12:00:00Z\", \"action\": \"program\", \"project\": "
        "\"OLD.PACK\", \"code\": 2, \"passed\": true, \"simulated\": false}";
    /* The list ends with NULL and lives as long as the loop, so r stays valid in every turn. */
    for (const char* const* r =
             (const char* const[]){passed, failed, simulated, other_project, NULL};
         *r != NULL; ++r)
        CHECK(tavoxline_store_add_record(store, *r, error) == TAVOXLINE_OK, "add: %s", error);

    /* A NULL filter covers all times, projects and series, and leaves simulated records out. */
    char* json = report(store, NULL);
    if (json != NULL) {
        /* The 17 characters are the text up to and including "sqlite:". The comparison stops there
           because the path after it differs from run to run. */
        CHECK(strncmp(json, "{\"store\":\"sqlite:", 17) == 0, "report starts: %.40s", json);
        CHECK(strstr(json, "\"simulated_included\":false") != NULL, "%s", json);
        /* One real pass and one real failure give a yield of 1 / 2 = 0.5. */
        CHECK(strstr(json,
                     "{\"project\":\"DEMO.PACK\",\"passed\":1,\"failed\":1,"
                     "\"first_pass_yield\":0.5}") != NULL,
              "the simulated record is left out: %s", json);
        CHECK(strstr(json, "\"result\":\"VerifyErr\"") != NULL, "the failure by name: %s", json);
        tavoxline_free(json);
    }

    /* The bound at 10:30 drops the pass of 10:00 and keeps the failure of 11:00. The closing 1
       lets in simulated records, so the pass of 12:00 counts. The totals are again 1 and 1, but
       the pass is now a different record. */
    const tavoxline_report_filter since = {"2027-01-02T10:30", NULL, "DEMO.PACK", NULL, 1};
    json = report(store, &since);
    if (json != NULL) {
        /* The filter gave hours and minutes only. The report shows the bound filled up to
           milliseconds and marked as UTC. */
        CHECK(strstr(json, "\"since\":\"2027-01-02T10:30:00.000Z\"") != NULL,
              "the bound in the store's form: %s", json);
        CHECK(strstr(json, "\"project\":\"DEMO.PACK\",\"series\":null") != NULL, "%s", json);
        CHECK(strstr(json, "{\"project\":\"DEMO.PACK\",\"passed\":1,\"failed\":1,") != NULL,
              "the failure and the simulated pass, not the earlier pass: %s", json);
        /* OLD.PACK fails both conditions, being of another project and from 2026, before the
           bound. */
        CHECK(strstr(json, "OLD.PACK") == NULL, "another project: %s", json);
        tavoxline_free(json);
    }

    const tavoxline_report_filter wrong = {"yesterday", NULL, NULL, NULL, 0};
    /* A value that is not NULL shows that the failing call itself clears the pointer. It is no
       allocation and must not reach tavoxline_free. */
    json = (char*)1;
    CHECK(tavoxline_store_report(store, &wrong, &json, error) == TAVOXLINE_INVALID_ARGUMENT,
          "a since that is no time");
    CHECK(json == NULL, "a failed report gives a text");
    CHECK(strstr(error, "since 'yesterday'") != NULL, "the message: %s", error);
}

/* Records that are not records are refused whole, with the field named. */
static void wrong_records(tavoxline_store* store) {
    /* From the third row on, each record is complete but for one mistake, so the field in the
       message can only be that one. The mistakes are missing fields, wrong types, values out of
       range, an unknown field, and texts with quotes or control characters. A serial without a
       series is blamed on the missing "series", and VerifyErr beside code 2 on "result". */
    static const struct {
        const char* record;
        /* The quotes are part of the text searched for, so "unit" must appear as a quoted field
           name and not merely as a word in the message. The first two rows have no field to blame
           and look for a plain word. */
        const char* field; /* named in the message */
    } cases[] = {
        {"not json", "no JSON"},
        {"[1]", "object"},
        {"{\"action\": \"program\", \"code\": 2, \"passed\": true}", "\"time\""},
        {"{\"time\": \"2027-01-02 10:00\", \"action\": \"program\", \"code\": 2, \"passed\": "
         "true}",
         "\"time\""},
        {"{\"time\": \"2027-01-02T10:00:00+01:00\", \"action\": \"program\", \"code\": 2, "
         "\"passed\": true}",
         "\"time\""},
        {"{\"time\": \"2027-01-02T10:00:00Z\", \"code\": 2, \"passed\": true}", "\"action\""},
        {"{\"time\": \"2027-01-02T10:00:00Z\", \"action\": \"program\", \"code\": 48, "
         "\"passed\": true}",
         "\"code\""},
        {"{\"time\": \"2027-01-02T10:00:00Z\", \"action\": \"program\", \"code\": 2, \"result\": "
         "\"VerifyErr\", \"passed\": true}",
         "\"result\""},
        {"{\"time\": \"2027-01-02T10:00:00Z\", \"action\": \"program\", \"code\": 2, \"passed\": "
         "1}",
         "\"passed\""},
        {"{\"time\": \"2027-01-02T10:00:00Z\", \"action\": \"program\", \"code\": 2, \"passed\": "
         "true, \"serial\": 5}",
         "\"series\""},
        {"{\"time\": \"2027-01-02T10:00:00Z\", \"action\": \"program\", \"code\": 2, \"passed\": "
         "true, \"serial\": -5, \"series\": \"board-a\"}",
         "\"serial\""},
        {"{\"time\": \"2027-01-02T10:00:00Z\", \"action\": \"program\", \"code\": 2, \"passed\": "
         "true, \"channel\": 16}",
         "\"channel\""},
        {"{\"time\": \"2027-01-02T10:00:00Z\", \"action\": \"program\", \"code\": 2, \"passed\": "
         "true, \"duration_ms\": 1.5}",
         "\"duration_ms\""},
        {"{\"time\": \"2027-01-02T10:00:00Z\", \"action\": \"program\", \"code\": 2, \"passed\": "
         "true, \"id\": \"x'; DROP TABLE records; --\"}",
         "\"id\""},
        {"{\"time\": \"2027-01-02T10:00:00Z\", \"action\": \"program\", \"code\": 2, \"passed\": "
         "true, \"sn\": 5}",
         "\"sn\""},
        {"{\"time\": \"2027-01-02T10:00:00Z\", \"action\": \"program\", \"code\": 2, \"passed\": "
         "true, \"unit\": \"B-1\\u001b[2J\"}",
         "\"unit\""},
        {"{\"time\": \"2027-01-02T10:00:00Z\", \"action\": \"program\", \"code\": 2, \"passed\": "
         "true, \"unit\": \"\"}",
         "\"unit\""},
        {"{\"time\": \"2027-01-02T10:00:00Z\", \"action\": \"program\", \"code\": 2, \"passed\": "
         "true, \"rework\": 1}",
         "\"rework\""},
        {"{\"time\": \"2027-01-02T10:00:00Z\", \"action\": \"program\", \"code\": 2, \"passed\": "
         "true, \"fingerprint\": \"0123'; --\"}",
         "\"fingerprint\""},
    };
    /* Taken before the refused records so that the comparison below covers them all at once. */
    char* before = report(store, NULL);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        CHECK(
            tavoxline_store_add_record(store, cases[i].record, error) == TAVOXLINE_INVALID_ARGUMENT,
            "accepted: %s", cases[i].record);
        CHECK(strstr(error, cases[i].field) != NULL, "%s: the message %s does not name %s",
              cases[i].record, error, cases[i].field);
    }
    char* after = report(store, NULL);
    /* The two reports are compared byte for byte. This works only while a report contains nothing
       that changes from call to call, such as the time it was made. */
    CHECK(before != NULL && after != NULL && strcmp(before, after) == 0,
          "a refused record changed the report");
    /* Either pointer may be NULL here, if its report failed. */
    tavoxline_free(before);
    tavoxline_free(after);

    /* Added twice under one id (after an answer that was lost): kept once. */
    const char* once =
        "{\"time\": \"2027-01-03T08:00:00Z\", \"action\": \"erase\", \"project\": \"ONCE.PACK\", "
        "\"code\": 1, \"passed\": true, \"simulated\": false, \"id\": \"run-17-board-3\"}";
    CHECK(tavoxline_store_add_record(store, once, error) == TAVOXLINE_OK, "%s", error);
    /* The repeat is answered with OK and not as a clash, so a caller unsure whether the first add
       arrived can simply send it again with the same id. */
    CHECK(tavoxline_store_add_record(store, once, error) == TAVOXLINE_OK, "%s", error);
    /* A project of its own keeps the other records out of the count. */
    const tavoxline_report_filter onlyOnce = {NULL, NULL, "ONCE.PACK", NULL, 0};
    char* json = report(store, &onlyOnce);
    /* Had the record been kept twice, the devices would be 2. */
    CHECK(json != NULL && strstr(json, "\"passed\":true,\"devices\":1}") != NULL,
          "the record twice: %s", json);
    tavoxline_free(json);
}

/* Every attempt on a board, by its unit or its serial number, oldest first. */
static void history_of_a_board(tavoxline_store* store) {
    /* C-1 fails and then passes as rework; C-2 is another board. Only the second attempt carries
       the serial number 4242. Its series, board-h, is opened nowhere in this test, so a record may
       name a series the store does not hold. */
    const char* attempts[] = {
        "{\"time\": \"2027-01-04T08:00:00Z\", \"action\": \"program\", \"project\": \"H.PACK\", "
        "\"code\": 27, \"passed\": false, \"unit\": \"C-1\", \"simulated\": false}",
        "{\"time\": \"2027-01-04T08:01:00Z\", \"action\": \"program\", \"project\": \"H.PACK\", "
        "\"code\": 2, \"passed\": true, \"unit\": \"C-1\", \"rework\": true, \"fingerprint\": "
        "\"00ff00ff00ff\", \"serial\": 4242, \"series\": \"board-h\", \"simulated\": false}",
        "{\"time\": \"2027-01-04T08:02:00Z\", \"action\": \"program\", \"project\": \"H.PACK\", "
        "\"code\": 2, \"passed\": true, \"unit\": \"C-2\", \"simulated\": false}",
    };
    for (size_t i = 0; i < sizeof attempts / sizeof attempts[0]; ++i)
        CHECK(tavoxline_store_add_record(store, attempts[i], error) == TAVOXLINE_OK, "%s", error);

    char* json = NULL;
    CHECK(tavoxline_store_history(store, "C-1", &json, error) == TAVOXLINE_OK, "%s", error);
    /* Searching a NULL text would crash, so a failed call leaves both pointers NULL and the check
       below reports it. */
    const char* first =
        json == NULL ? NULL : strstr(json, "\"started\":\"2027-01-04T08:00:00.000Z\"");
    const char* second =
        json == NULL ? NULL : strstr(json, "\"started\":\"2027-01-04T08:01:00.000Z\"");
    /* Both pointers lie in the same text, so comparing them compares the places of the two
       attempts in the list. */
    CHECK(first != NULL && second != NULL && first < second, "C-1, oldest first: %s", json);
    CHECK(json != NULL && strstr(json, "C-2") == NULL, "another board: %s", json);
    CHECK(json != NULL && strstr(json, "\"rework\":true") != NULL &&
              strstr(json, "\"fingerprint\":\"00ff00ff00ff\"") != NULL,
          "%s", json);
    tavoxline_free(json);

    /* The old text has been freed. Resetting the pointer keeps a call that fails to write it from
       leaving the old address to be read and freed again. */
    json = NULL;
    CHECK(tavoxline_store_history(store, "4242", &json, error) == TAVOXLINE_OK, "%s", error);
    /* The search by serial number finds only the attempt that carries it. The failed attempt of
       08:00 is on the same unit, yet it must not be drawn in. */
    CHECK(
        json != NULL && strstr(json, "\"serial\":4242") != NULL && strstr(json, "08:00:00") == NULL,
        "by its serial number: %s", json);
    tavoxline_free(json);

    json = NULL;
    /* A board nobody has seen is not an error: the answer is OK with an empty list, unlike a read
       of an unknown series. */
    CHECK(tavoxline_store_history(store, "C-9", &json, error) == TAVOXLINE_OK, "%s", error);
    CHECK(json != NULL && strstr(json, "\"attempts\":[]") != NULL, "none: %s", json);
    tavoxline_free(json);

    /* Again a value that is not NULL, to show that the refused call clears it. */
    json = (char*)1;
    CHECK(tavoxline_store_history(store, "", &json, error) == TAVOXLINE_INVALID_ARGUMENT &&
              json == NULL,
          "an empty unit");
    CHECK(tavoxline_store_history(store, NULL, &json, error) == TAVOXLINE_INVALID_ARGUMENT,
          "no unit");
    CHECK(tavoxline_store_history(store, "C-1", NULL, error) == TAVOXLINE_INVALID_ARGUMENT,
          "nowhere to put it");
}

/* Wrong calls do nothing and say so; a password never shows. */
static void wrong_calls(tavoxline_store* store) {
    /* Not a real handle; it only shows that a failed open writes NULL. */
    tavoxline_store* none = (tavoxline_store*)1;
    CHECK(tavoxline_store_open("postgresql://line:hunter2@db/production", &none, error) ==
              TAVOXLINE_INVALID_ARGUMENT,
          "a location with a password");
    CHECK(none == NULL, "a failed open gives a handle");
    /* The message may speak of the location, but the password in it must not be repeated, since
       such texts end up in logs and on screens. */
    CHECK(strstr(error, "hunter2") == NULL, "the secret shows: %s", error);
    CHECK(tavoxline_store_open("mysql://db/x", &none, error) == TAVOXLINE_INVALID_ARGUMENT,
          "a location of no known kind");
    CHECK(tavoxline_store_open("", &none, error) == TAVOXLINE_INVALID_ARGUMENT, "empty location");
    CHECK(tavoxline_store_open(NULL, NULL, error) == TAVOXLINE_INVALID_ARGUMENT, "no handle");

    tavoxline_series_state state;
    uint64_t number = 0;
    /* The least a recipient can be: no texts, channel 0. It is valid, so the call that uses it
       below fails only because it has no place for the numbers. */
    const tavoxline_recipient one = {NULL, 0, NULL, NULL};
    const tavoxline_recipient channel16 = {NULL, 16, NULL, NULL};
    CHECK(tavoxline_series_open(NULL, "board-a", 1, 1, NULL, NULL, error) ==
              TAVOXLINE_INVALID_ARGUMENT,
          "no store");
    CHECK(tavoxline_series_open(store, "board-b", 1, 0, NULL, NULL, error) ==
              TAVOXLINE_INVALID_ARGUMENT,
          "step 0");
    /* The end of 5 lies below the start of 10, so such a series would have no number at all. */
    const uint64_t below = 5;
    CHECK(tavoxline_series_open(store, "board-b", 10, 1, &below, NULL, error) ==
              TAVOXLINE_INVALID_ARGUMENT,
          "an end below the start");
    /* Both refused opens above used the name board-b. NOT_FOUND here shows that neither left a
       series behind. */
    CHECK(tavoxline_series_read(store, "board-b", &state, error) == TAVOXLINE_NOT_FOUND,
          "a refused series was made");
    CHECK(tavoxline_series_open(store, NULL, 1, 1, NULL, NULL, error) == TAVOXLINE_INVALID_ARGUMENT,
          "no name");
    CHECK(tavoxline_series_read(store, "board-a", NULL, error) == TAVOXLINE_INVALID_ARGUMENT,
          "no state");
    CHECK(tavoxline_series_issue(store, "board-a", &one, 1, NULL, error) ==
              TAVOXLINE_INVALID_ARGUMENT,
          "no numbers");
    /* Store, series and number array are all in order here, so only the channel can be the reason. */
    CHECK(tavoxline_series_issue(store, "board-a", &channel16, 1, &number, error) ==
              TAVOXLINE_INVALID_ARGUMENT,
          "channel 16");
    /* With a count of 0 both arrays may be NULL, and the call succeeds without touching the
       series. */
    CHECK(tavoxline_series_issue(store, "board-a", NULL, 0, NULL, error) == TAVOXLINE_OK,
          "nothing to issue: %s", error);
    /* A fate is a plain number in this interface, so one that is neither used nor returned has to
       be caught by the call itself. */
    CHECK(tavoxline_series_settle(store, "board-a", &number, 1, 7, error) ==
              TAVOXLINE_INVALID_ARGUMENT,
          "a fate of no kind");
    CHECK(tavoxline_store_add_record(store, NULL, error) == TAVOXLINE_INVALID_ARGUMENT,
          "no record");
    CHECK(tavoxline_store_report(store, NULL, NULL, error) == TAVOXLINE_INVALID_ARGUMENT,
          "no place for the report");
    /* A null error buffer is allowed. */
    CHECK(tavoxline_series_read(store, "nowhere", &state, NULL) == TAVOXLINE_NOT_FOUND,
          "without an error buffer");
    /* Closing NULL is allowed and does nothing, so cleanup code needs no test of its own. */
    tavoxline_store_close(NULL);
}

/* With no location the store is the one tavox would take: TAVOX_DB here. */
static void chosen_as_tavox_chooses(const char* location) {
    /* The 1 replaces a value that is already set. The NULL location in the next call is what makes
       the library look at this variable. */
    setenv("TAVOX_DB", location, 1);
    tavoxline_store* store = open_store(NULL);
    if (store == NULL)
        return;
    char* shown = NULL;
    CHECK(tavoxline_store_location(store, &shown, error) == TAVOXLINE_OK, "%s", error);
    /* The store must give back the same text it was chosen by, prefix included. */
    CHECK(shown != NULL && strcmp(shown, location) == 0, "TAVOX_DB %s, opened %s", location, shown);
    tavoxline_free(shown);
    tavoxline_series_state state;
    /* The last number issued was 115, and next stands one step further at 120, although that lies
       past the end. A new or different store would not hold board-a with this count, so the value
       identifies the store and shows that it outlived the close. */
    CHECK(
        tavoxline_series_read(store, "board-a", &state, error) == TAVOXLINE_OK && state.next == 120,
        "not the same store: %s", error);
    tavoxline_store_close(store);
    /* Cleared so that the choice made for this test does not last into the next one. */
    unsetenv("TAVOX_DB");
}

/* A store that does not answer: what needs its answer fails as unreachable, what the spool can
   keep (a record, a settlement) is taken. */
static void store_away(void) {
    /* Nothing is expected to listen on port 1 of this machine. The open must still give a handle:
       the missing server shows only when a call needs its answer. */
    tavoxline_store* store = open_store("postgresql://line@127.0.0.1:1/production");
    if (store == NULL)
        return;
    tavoxline_series_state state;
    CHECK(tavoxline_series_read(store, "board-a", &state, error) == TAVOXLINE_STORE_UNREACHABLE,
          "a read of a store that is away: %s", error);
    CHECK(error[0] != '\0', "no reason given");
    const tavoxline_recipient one = {NULL, 0, NULL, NULL};
    uint64_t number = 0;
    /* A number cannot be made up while the store is away, because only the store knows which ones
       are free. So this call fails, where the settlement below is accepted. */
    CHECK(tavoxline_series_issue(store, "board-a", &one, 1, &number, error) ==
              TAVOXLINE_STORE_UNREACHABLE,
          "a number from a store that is away");
    /* OK here means kept for later, not stored. Number 41 was issued nowhere in this test, and the
       caller does not learn from this answer whether the store will know it. */
    const uint64_t used = 41;
    CHECK(tavoxline_series_settle(store, "board-a", &used, 1, TAVOXLINE_NUMBER_USED, error) ==
              TAVOXLINE_OK,
          "the settlement is not spooled: %s", error);
    CHECK(tavoxline_store_add_record(
              store,
              "{\"time\": \"2027-01-02T10:00:00Z\", \"action\": \"program\", \"code\": 2, "
              "\"passed\": true}",
              error) == TAVOXLINE_OK,
          "the record is not spooled: %s", error);
    tavoxline_store_close(store);
}

/* The order of the tests matters. The first one creates board-a, which wrong_calls reads and
   chosen_as_tavox_chooses recognises by its count. The store is closed before that test opens the
   same file again through TAVOX_DB. */
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    /* The result is not looked at, since the folder may exist from an earlier run. If it cannot be
       used, opening the store fails and ends the program. */
    mkdir(argv[1], 0700);
    char location[4096];
    /* The process number keeps two runs in the same folder from sharing a store. */
    snprintf(location, sizeof location, "sqlite:%s/store-c-test-%ld.db", argv[1], (long)getpid());
    char path[4096];
    /* Skipping the prefix turns the location into the bare file path that remove needs. */
    snprintf(path, sizeof path, "%s", location + strlen("sqlite:"));
    /* Process numbers come round again, so an old file of this name may exist, and its series and
       records would upset the counts. That there is usually no such file is no failure. */
    remove(path);
    /* Nothing of this run may reach a real user's store or spool. */
    setenv("XDG_STATE_HOME", argv[1], 1);
    char config[4096];
    /* This program never writes none.conf, so the configuration named here adds no settings of its
       own. */
    snprintf(config, sizeof config, "%s/none.conf", argv[1]);
    setenv("TAVOX_CONFIG", config, 1);
    /* A store or simulation set in the caller's shell would otherwise carry over into the run. */
    unsetenv("TAVOX_DB");
    unsetenv("TAVOX_SIM");
    char spool[4096];
    /* The spool lies in tavox/ under XDG_STATE_HOME, which was set to this folder above. The two
       paths must change together. */
    snprintf(spool, sizeof spool, "%s/tavox/spool.db", argv[1]);
    remove(spool); /* what the store that was away kept in the last run */

    tavoxline_store* store = open_store(location);
    /* Each test below needs this store, so there is nothing to go on with. */
    if (store == NULL)
        return 1;
    series_issue_settle_and_end(store);
    records_and_report(store);
    wrong_records(store);
    history_of_a_board(store);
    wrong_calls(store);
    tavoxline_store_close(store);
    chosen_as_tavox_chooses(location);
    store_away();
    remove(path);
    return checks_result();
}
