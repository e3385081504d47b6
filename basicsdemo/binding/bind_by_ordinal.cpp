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

TavoxFunctions BindByOrdinal(const void* const* table, void (*setMessagePump)(TavoxMessagePump)) {
    const Entries entries(table);
    TavoxFunctions f{};
#define BASICS_BIND_BY_ORDINAL(function) entries.Fill(f.function, TAVOX_ORD_##function);
    BASICS_LIBRARY_FUNCTIONS(BASICS_BIND_BY_ORDINAL)
#undef BASICS_BIND_BY_ORDINAL
    f.SetMessagePump = setMessagePump;
    return f;
}

}  // namespace basics
