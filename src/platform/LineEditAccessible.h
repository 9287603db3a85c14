#pragma once
// Text fields on the accessibility bus, in place of Qt's own, which Qt 6.4 gets wrong in
// two ways that a reader meets: its answer to "the word at the text's end" never returns
// (the program then stops), and its runs of text attributes are empty, so that a reader
// that speaks the field run by run drops its last letter. A field answers for its text as
// the edit area does (TextSegments.h); a read-only one reads as a text that cannot be
// edited, and a field that hides its text tells nothing of it.
namespace kiv {

void InstallLineEditAccessible();  // once; later calls do nothing

}  // namespace kiv
