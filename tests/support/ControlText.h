#pragma once
// Text into and out of the edit control the way the program moves it: in through a
// TextLoad, in pieces as a file is read; out through writeText, as a save takes it.
#include "editcontrol/EditControl.h"
#include "StringSink.h"

#include <algorithm>
#include <string>

namespace kiv::test {

inline void loadText(EditControl& edit, const std::string& bytes, size_t piece = size_t(1) << 20) {
    TextLoad load(edit, static_cast<int64_t>(3 * bytes.size()));
    for (size_t at = 0; at < bytes.size(); at += piece) load.add(bytes.data() + at, std::min(piece, bytes.size() - at));
    load.commit();
}

inline std::string savedText(const EditControl& edit) {
    StringSink sink;
    edit.writeText(sink);
    return sink.bytes;
}

}  // namespace kiv::test
