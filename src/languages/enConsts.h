#pragma once
// The built-in English table, identifiers 50000 to 50614.
#include "languages/Constant.h"

namespace kiv {

extern const StringResource enConsts[];
extern const size_t enConstsCount;

}  // namespace kiv
