// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// An engineer's own login and password checked by the system (PAM), for unlocking a station in
// operator mode. The station keeps no password of its own: the service's stack decides
// (packaging/pam/tavox includes common-auth), and the login must then be a member of the
// engineers' group. The call waits for the stack (a wrong password takes the stack's delay):
// make it on a worker thread, never on the window's.
#pragma once

#include <string>

namespace tavox::station {

struct EngineerLogin {
    std::string service = "tavox";  // the PAM service
    std::string configFolder;       // empty: the system's (/etc/pam.d); a tests' folder otherwise
    std::string login;
    std::string password;  // wiped by CheckEngineerLogin, whatever the outcome
};

struct LoginVerdict {
    bool accepted = false;
    std::string reason;  // why not, fit to show; empty when accepted
};

// Authenticates `login` with `password` through the service, checks the account, then that the
// login is in `group`. The password is wiped from `request` before this returns and is never
// written anywhere.
LoginVerdict CheckEngineerLogin(EngineerLogin& request, const std::string& group);

}  // namespace tavox::station
