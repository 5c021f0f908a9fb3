#pragma once
// Where isc_dsql_alloc_statement2 keeps a statement's handle. The library
// remembers that address and writes 0 to it when the statement ends: at its
// drop, whichever copy of the handle the drop is given, or when its
// attachment goes, which after a lost connection may be long after the
// statement's owner is gone. A handle copied into a member would have that
// member zeroed under it (a statement put aside and dropped later zeroed the
// one its owner was using), or a freed object written to.
//
// So each statement is allocated into a cell of its own, which stays where it
// is until the library is done with it: a cell goes back for reuse only after
// a drop the library accepted; one whose drop failed is never reused. The
// owner works with its own copy of the handle.

#include <ibase.h>

// A cell holding 0, for one isc_dsql_alloc_statement2.
isc_stmt_handle* TakeStatementCell();
// The statement allocated into cell was dropped with success (or never
// allocated): the library no longer knows the cell.
void ReturnStatementCell(isc_stmt_handle* cell) noexcept;
