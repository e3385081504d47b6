// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#include "binding/bind_by_ordinal.h"

namespace basics {
namespace {

// Gives the table entry the type of the member it fills.
class Entries {
  public:
    explicit Entries(const void* const* table) : table_(table) {}

    // Function is deduced from the member passed as target, so the signature comes from
    // TavoxFunctions alone. A wrong ordinal still compiles and would call a different function
    // through this signature.
    template <typename Function>
    void Fill(Function*& target, int ordinal) const {
        // const_cast comes first because reinterpret_cast cannot drop the const of the table
        // entry.
        target = reinterpret_cast<Function*>(const_cast<void*>(table_[ordinal]));
    }

  private:
    // Borrowed from the caller and read only while BindByOrdinal runs; the finished table keeps
    // the entries, not this pointer.
    const void* const* table_;
};

}  // namespace

// The table needs at least 46 entries, since the highest ordinal read is 45 (AbortAll) and Fill
// does no range check.
TavoxFunctions BindByOrdinal(const void* const* table, void (*setMessagePump)(TavoxMessagePump)) {
    const Entries entries(table);
    // Value initialization makes every member null, so one without a Fill line stays null instead
    // of holding garbage.
    TavoxFunctions f{};
    entries.Fill(f.AbortAll, ordinal::AbortAll);
    entries.Fill(f.GetProgIDs, ordinal::GetProgIDs);
    entries.Fill(f.InitChannel, ordinal::InitChannel);
    entries.Fill(f.GetFileNames, ordinal::GetFileNames);
    entries.Fill(f.OpenAfile, ordinal::OpenAfile);
    entries.Fill(f.CloseAfile, ordinal::CloseAfile);
    entries.Fill(f.DeleteAfile, ordinal::DeleteAfile);
    entries.Fill(f.EraseDevice, ordinal::EraseDevice);
    entries.Fill(f.GetTargVolt, ordinal::GetTargVolt);
    entries.Fill(f.DownOverBlockF, ordinal::DownOverBlockF);
    entries.Fill(f.ProgDevice, ordinal::ProgDevice);
    entries.Fill(f.VerifyDevice, ordinal::VerifyDevice);
    entries.Fill(f.GetFuses, ordinal::GetFuses);
    entries.Fill(f.DownloadFile, ordinal::DownloadFile);
    entries.Fill(f.GetProjParams, ordinal::GetProjParams);
    entries.Fill(f.GetProgStatus, ordinal::GetProgStatus);
    entries.Fill(f.ReleaseTarget, ordinal::ReleaseTarget);
    f.SetMessagePump = setMessagePump;
    return f;
}

}  // namespace basics
