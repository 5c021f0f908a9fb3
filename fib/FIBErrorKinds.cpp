/*
 * Sorts a server error into a kind by looking up its single GDS code in fixed code lists. Each
 * predicate checks only that one code. LostConnectionCodes hands out the lost-connection list so a
 * caller can search a whole status vector with the same codes.
 */
#include "fib/FIBErrorKinds.h"

#include "fib/fib.h"

#include <algorithm>

namespace {

// Kept alive for the program's whole run, as any array a namespace-scope
// initializer_list is made from.
const std::initializer_list<ISC_STATUS> kKeyViolation = {isc_unique_key_violation, isc_no_dup};
const std::initializer_list<ISC_STATUS> kRowConflict = {isc_deadlock, isc_update_conflict,
                                                        isc_lock_conflict};
const std::initializer_list<ISC_STATUS> kLostConnection = {
    isc_network_error,      isc_net_read_err, isc_net_write_err, isc_conn_lost,
    isc_lost_db_connection, isc_att_shutdown, isc_shutdown,      isc_net_server_shutdown};

// A linear search over a handful of codes; an error whose code is in none of them gives false.
bool FirstCodeIsOneOf(const EFIBError& error, std::initializer_list<ISC_STATUS> codes) {
    return std::find(codes.begin(), codes.end(), error.GDSCode()) != codes.end();
}

} // namespace

bool IsKeyViolation(const EFIBError& error) {
    return FirstCodeIsOneOf(error, kKeyViolation);
}

bool IsRowConflict(const EFIBError& error) {
    return FirstCodeIsOneOf(error, kRowConflict);
}

bool IsCancelled(const EFIBError& error) {
    return error.GDSCode() == isc_cancelled;
}

bool IsLostConnection(const EFIBError& error) {
    return FirstCodeIsOneOf(error, kLostConnection);
}

// Copying an initializer_list copies no codes: the returned list refers to the same array as
// kLostConnection.
std::initializer_list<ISC_STATUS> LostConnectionCodes() {
    return kLostConnection;
}
