#pragma once

namespace kiv {

// Keeps large freed blocks in the heap for reuse instead of mapping and unmapping them
// for every big text operation: a load, a save or a Replace all on a large text then
// does not fault in fresh pages each time. The price is that the process keeps its
// peak memory after such an operation.
void KeepLargeBlocksForReuse();

}  // namespace kiv
