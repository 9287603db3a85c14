/*
 * Sets two limits of the C library's allocator for the whole process.
 */
#include "platform/Memory.h"

#include <malloc.h>

namespace kiv {

void KeepLargeBlocksForReuse() {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

}  // namespace kiv
