#pragma once
// The working copy a window leaves beside source when it ends without saving (a crash):
// made by the editor, so it carries the editor's mark, and holding copyText.
#include "document/WorkingCopy.h"

#include <string>

namespace kiv::test {

inline void leaveCopy(const std::string& source, const std::string& copyText) {
    auto copy = WorkingCopy::open(source, [](const Leftover&) { return LeftoverChoice::Discard; });
    copy->writeCopy([&](ByteSink& sink) { sink.write(copyText.data(), copyText.size()); });
}

}  // namespace kiv::test
