// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#include "binding/bind_by_name.h"

namespace basics {

// Builds the function table from addresses the linker resolves by exported name. The compiler
// checks each signature against its member, a check the ordinal binding cannot have.
TavoxFunctions BindByName() {
    // Designated initializers must follow the declaration order of TavoxFunctions. A member left
    // out here would be a null pointer.
    return {
        .AbortAll = &::AbortAll,
        .GetProgIDs = &::GetProgIDs,
        .InitChannel = &::InitChannel,
        .GetFileNames = &::GetFileNames,
        .OpenAfile = &::OpenAfile,
        .CloseAfile = &::CloseAfile,
        .DeleteAfile = &::DeleteAfile,
        .EraseDevice = &::EraseDevice,
        .GetTargVolt = &::GetTargVolt,
        .DownOverBlockF = &::DownOverBlockF,
        .ProgDevice = &::ProgDevice,
        .VerifyDevice = &::VerifyDevice,
        .GetFuses = &::GetFuses,
        .DownloadFile = &::DownloadFile,
        .GetProjParams = &::GetProjParams,
        .GetProgStatus = &::GetProgStatus,
        .ReleaseTarget = &::ReleaseTarget,
        .SetMessagePump = &::TavoxLinkSetMessagePump,
    };
}

}  // namespace basics
