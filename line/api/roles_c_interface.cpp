// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The functions of tavoxline_roles.h over the engineer rule.
#include <exception>
#include <optional>

#include "caller_texts.h"
#include "roles/engineer_rule.h"
#include "store_error.h"
#include "tavoxline.h"

namespace {

using tavox::line::WriteCallerText;

// Handlers are tried in order, so the one for StoreRefusal has to stay ahead of std::exception;
// otherwise a refusal caught there would come back as an internal error instead of
// TAVOXLINE_STORE_REFUSED.
template <typename Call>
tavoxline_status Guarded(char* error, Call call) {
    WriteCallerText(error, "");
    try {
        return call();
    } catch (const tavox::store::StoreRefusal& e) {
        WriteCallerText(error, e.what());
        return TAVOXLINE_STORE_REFUSED;
    } catch (const std::exception& e) {
        WriteCallerText(error, e.what());
        return TAVOXLINE_INTERNAL_ERROR;
    } catch (...) {
        WriteCallerText(error, "unknown failure");
        return TAVOXLINE_INTERNAL_ERROR;
    }
}

}  // namespace

extern "C" {

tavoxline_status tavoxline_may_run(const char* operation, int32_t* allowed, char* refusal,
                                   char* error) {
    // The answer starts as "not allowed" with no refusal text, so a caller that overlooks a failed
    // status still doesn't read a permission.
    WriteCallerText(refusal, "");
    if (allowed != nullptr)
        *allowed = 0;
    return Guarded(error, [&] {
        if (operation == nullptr || allowed == nullptr) {
            WriteCallerText(error, "operation and allowed are required");
            return TAVOXLINE_INVALID_ARGUMENT;
        }
        // An unknown name is a wrong call and gives an error, not a denial.
        const std::optional<tavox::line::Operation> named = tavox::line::OperationNamed(operation);
        if (!named) {
            WriteCallerText(error, "unknown operation");
            return TAVOXLINE_INVALID_ARGUMENT;
        }
        // The rule is fetched once, so the answer and the refusal text come from the same state of
        // it.
        const tavox::line::EngineerRule rule = tavox::line::CurrentEngineerRule();
        *allowed = rule.Allows(*named) ? 1 : 0;
        // A denial is a successful call: the status is TAVOXLINE_OK, allowed is 0 and the reason
        // is in refusal, not in error. Callers must check both the status and allowed.
        if (*allowed == 0)
            WriteCallerText(refusal, rule.Refusal(*named));
        return TAVOXLINE_OK;
    });
}

tavoxline_status tavoxline_engineers_group(char* group, int32_t* exists, char* error) {
    if (exists != nullptr)
        *exists = 0;
    return Guarded(error, [&] {
        if (group == nullptr) {
            WriteCallerText(error, "group is required");
            return TAVOXLINE_INVALID_ARGUMENT;
        }
        // Emptied before the lookup, which may throw, so a failure leaves no stale name behind.
        WriteCallerText(group, "");
        const std::string named = tavox::line::EngineersGroup();
        WriteCallerText(group, named);
        // The membership call serves here to learn whether the group is known; its return value is
        // dropped. With an empty group name nothing is looked up and exists stays 0.
        if (exists != nullptr && !named.empty()) {
            bool known = false;
            tavox::line::IsMember("", named, &known);
            *exists = known ? 1 : 0;
        }
        return TAVOXLINE_OK;
    });
}

}  // extern "C"
