#pragma once

namespace kiv {

// Registers the pictures, cursors and layouts compiled into the program. A static
// library drops resource data nobody refers to, so every user of a resource calls
// this first; calling it again does nothing.
void InitResources();

}  // namespace kiv
