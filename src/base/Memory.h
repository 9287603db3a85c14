#pragma once
#include <cstdint>

namespace kiv {

// Keeps large freed blocks in the heap for reuse instead of mapping and unmapping them
// for every big text operation: a load, a save or a Replace all on a large text then
// does not fault in fresh pages each time. The price is that the process keeps its
// peak memory after such an operation.
void KeepLargeBlocksForReuse();

// Bytes this process may still take: what the system has available, and no more than its
// address-space and data limits leave. Used to refuse work that cannot fit before starting it.
int64_t AvailableMemory();

}  // namespace kiv
