#pragma once
// The built-in Russian table, identifiers 51000 to 51614.
#include "languages/Constant.h"

namespace kiv {

extern const StringResource ruConsts[];
extern const size_t ruConstsCount;

}  // namespace kiv
