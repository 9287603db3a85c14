#pragma once
// The built-in Russian table, identifiers 51000 to 51614.
#include "localisation/Constant.h"

namespace kiv {

extern const StringResource ruConsts[];
extern const size_t ruConstsCount;

}  // namespace kiv
