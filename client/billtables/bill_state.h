#pragma once
// The states a bill header's bi_status holds, in the current tables (curr_bill) and in the
// posted ones (bill). Every part of the program that reads or writes them names them here.

namespace dulo::client {

// bi_status of a bill header. Posting copies the open header as it stands, so that an open
// bill and a posted one carry the same value, each in its own table.
enum class BillState : int {
    Pending = 0,  // current tables: saved, open in no window, in its operator's pending bills
    Open = 1,     // current tables: open in a bill window
    Posted = 1,   // posted tables
    Viewed = 3,   // posted tables: copied back into the current tables and shown for viewing
};
static_assert(BillState::Open == BillState::Posted, "the archive copies the open header's state");

}  // namespace dulo::client
