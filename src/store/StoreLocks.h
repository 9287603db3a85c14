#pragma once
// SQLite's locks on a store, held by the connection's own open file description.
//
// POSIX record locks belong to the process: closing any descriptor of a file (a file
// dialog reading the store for its icon, a second connection) releases every lock the
// process holds on it, and another process may then check the journal back into the
// store and delete it under a connection still using it. Open file description locks
// are released only with the connection's own descriptor. Call before the first
// connection; a file system that refuses them gets the POSIX locks as before.
namespace kiv {

void UseDescriptorLocks();

}  // namespace kiv
