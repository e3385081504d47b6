// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engineer_login.h"

#include <security/pam_appl.h>
#include <string.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "roles/engineer_rule.h"

namespace tavox::station {
namespace {

// Checks a login and password through one PAM transaction and turns the outcome into a verdict
// with a reason. CheckEngineerLogin passes PAM a pointer to both strings in a Conversation; PAM
// calls Converse back while it authenticates, and Converse answers from those strings with heap
// copies. The account check follows only a successful authentication, and group membership is
// looked at last, once the password is wiped and the handle closed.
struct Conversation {
    const std::string* login;
    const std::string* password;
};

// Uses malloc because PAM releases the answers with free(). The extra byte carries the terminator;
// null means out of memory, which Converse reports as PAM_BUF_ERR.
char* Copy(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The bytes are overwritten before clear(), which only resets the length and would leave them in
// the buffer. Unlike a plain memset, explicit_bzero is not optimised away.
void Wipe(std::string& secret) {
    if (!secret.empty())
        ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

// Answers the stack's prompts: the password to a hidden one, the login to a shown one; the
// stack's messages need no answer.
int Converse(int count, const struct pam_message** messages, struct pam_response** responses,
             void* data) {
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    const auto* conversation = static_cast<const Conversation*>(data);
    // Zeroed memory leaves resp null for messages that need no answer, and the cleanup below
    // relies on that null.
    auto* answers = static_cast<pam_response*>(std::calloc(count, sizeof(pam_response)));
    if (answers == nullptr)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const int style = messages[i]->msg_style;
        if (style == PAM_PROMPT_ECHO_OFF || style == PAM_PROMPT_ECHO_ON) {
            answers[i].resp =
                Copy(style == PAM_PROMPT_ECHO_OFF ? *conversation->password : *conversation->login);
            if (answers[i].resp == nullptr) {
                // On failure PAM receives no array, so the earlier answers are released here:
                // failing at i = 2 wipes and frees 0 and 1.
                for (int j = 0; j < i; ++j) {
                    if (answers[j].resp != nullptr) {
                        ::explicit_bzero(answers[j].resp, std::strlen(answers[j].resp));
                        std::free(answers[j].resp);
                    }
                }
                std::free(answers);
                return PAM_BUF_ERR;
            }
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}

}  // namespace

LoginVerdict CheckEngineerLogin(EngineerLogin& request, const std::string& group) {
    LoginVerdict verdict;
    if (request.login.empty()) {
        Wipe(request.password);
        verdict.reason = "give an engineer's login";
        return verdict;
    }
    const Conversation conversation{&request.login, &request.password};
    const struct pam_conv conv { Converse, const_cast<Conversation*>(&conversation) };
    pam_handle_t* handle = nullptr;
    int status = ::pam_start_confdir(
        request.service.c_str(), request.login.c_str(), &conv,
        request.configFolder.empty() ? nullptr : request.configFolder.c_str(), &handle);
    if (status == PAM_SUCCESS)
        status = ::pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    // Kept apart because the account check overwrites status, and the two failures give different
    // reasons.
    const bool authenticated = status == PAM_SUCCESS;
    if (authenticated)
        status = ::pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    // Must come after both PAM calls, since Converse reads this string through the pointer, and
    // before the returns below, so that each of them leaves it wiped.
    Wipe(request.password);
    if (handle != nullptr)
        ::pam_end(handle, status);
    if (!authenticated) {
        verdict.reason = "login or password not accepted";
        return verdict;
    }
    if (status != PAM_SUCCESS) {
        verdict.reason = "the account of " + request.login + " may not log in now";
        return verdict;
    }
    if (!line::IsMember(request.login, group)) {
        verdict.reason = request.login + " is not a member of " + group;
        return verdict;
    }
    verdict.accepted = true;
    return verdict;
}

}  // namespace tavox::station
