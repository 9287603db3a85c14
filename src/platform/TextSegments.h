#pragma once
// Where a reader's character, word, sentence or line lies in a text of one line, as
// readers cut text: a word (or sentence) runs from its start to the next one's start,
// the blanks after it included; the last one ends with the text.
#include <QAccessible>
#include <QString>

namespace kiv {

struct TextSpan {
    int start = 0;
    int end = 0;
    bool operator==(const TextSpan&) const = default;
};

// Any offset is taken, clamped to the text. At the text's end the character is empty and
// the word, sentence and line are the last ones; an empty text gives an empty span.
TextSpan SegmentAt(const QString& text, int offset, QAccessible::TextBoundaryType type);
// The segment before the one at offset (empty at the text's start), and the one after it
// (empty at the text's end).
TextSpan SegmentBefore(const QString& text, int offset, QAccessible::TextBoundaryType type);
TextSpan SegmentAfter(const QString& text, int offset, QAccessible::TextBoundaryType type);

}  // namespace kiv
