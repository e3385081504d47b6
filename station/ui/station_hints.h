// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The two-part hints ("tooltip|status bar") of the window's controls, as operators know them.
namespace tavox::station::ui::hints {

// Gives each control one string literal holding both of its texts, split by a single '|'. Where
// the popup half carries a \r, the status bar half is written without one. The pointers refer to
// literals, so they stay valid for the whole run.
inline constexpr const char* kPanelState =
    "Current state of\rthe programmer|Current state of the programmer";
inline constexpr const char* kEncrypted = "Encrypted file|Encrypted file";
inline constexpr const char* kFileList =
    "right mouse button click\rfor operating menu|right mouse button click for operating menu";
// Adjacent literals are joined with nothing between them, so a piece that breaks inside a sentence
// must end with its own space.
inline constexpr const char* kCheckButton =
    "Check the selected file\rand show its parameters|Check the selected file and show its "
    "parameters";
inline constexpr const char* kDownloadButton = "Download the project|Download the project";
inline constexpr const char* kProgramButton = "Start a programming cycle|Start a programming cycle";
inline constexpr const char* kHintsCheck =
    "Enable/Disable \rpopup Hints|Enable/Disable  popup Hints";
inline constexpr const char* kSearchButton = "Search the Tavodevices|Search the Tavodevices";
inline constexpr const char* kLoadFileButton =
    "Load a packed file\ror encrypted file|Load a packed file or encrypted file";
inline constexpr const char* kUnattendedCheck =
    "Program each board\rput into a socket|Program each board put into a socket, once";
inline constexpr const char* kScanField =
    "Scan a board's label|Scan a board's label: it goes with the next board in any socket, "
    "or with panel N's next board when it starts with N and a colon (3:unit)";
// The popup half leaves out that this concerns the next unit scanned; only the status bar half
// says so.
inline constexpr const char* kReworkCheck =
    "Program a passed board again|The next unit scanned may have passed already: it is "
    "programmed again as rework";
inline constexpr const char* kSerialButton =
    "Serial numbers\rfor the boards|Choose the serial numbers written into the boards";
// Worded like kProgramButton but a constant of its own, so rewording one leaves the other as it
// was.
inline constexpr const char* kProgramAllButton =
    "Start a programming cycle|Start a programming cycle";

}  // namespace tavox::station::ui::hints
