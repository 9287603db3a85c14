/*
 * Cuts a one-line text into the character, word, sentence or line around an offset. SegmentAt
 * clamps the offset and picks the rule, and wordOrSentence walks Qt's boundary finder for the two
 * kinds that need it. The neighbouring segments come from SegmentAt too, asked again just outside
 * the span it gave.
 */
#include "platform/TextSegments.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace kiv {
namespace {

TextSpan wordOrSentence(const QString& text, int offset, QAccessible::TextBoundaryType type) {
    // Every step of the finder moves or returns -1, so both loops end; a finder at the
    // text's end answers -1 to "next" (Qt's own answer loops there).
    QTextBoundaryFinder finder(type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                 : QTextBoundaryFinder::Sentence,
                               text);
    auto startsItem = [&finder] { return finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem); };
    qsizetype start = offset;
    finder.setPosition(start);
    // Offset 5 in "ab cd" is a boundary, but one that only ends a word, so the walk goes back to
    // 3, as it does from offset 4.
    if (!finder.isAtBoundary() || !startsItem()) {
        do start = finder.toPreviousBoundary();
        while (start > 0 && !startsItem());
        start = std::max<qsizetype>(start, 0);
        finder.setPosition(start);
    }
    qsizetype end = start;
    // The end of a word is a boundary but not a start, so the walk crosses the blanks: from 0 in
    // "ab cd" it passes 2 and stops at 3.
    do end = finder.toNextBoundary();
    while (end >= 0 && end < text.size() && !startsItem());
    if (end < 0) end = text.size();
    return {static_cast<int>(start), static_cast<int>(end)};
}

}  // namespace

TextSpan SegmentAt(const QString& text, int offset, QAccessible::TextBoundaryType type) {
    const int count = static_cast<int>(text.size());
    offset = std::clamp(offset, 0, count);
    switch (type) {
    case QAccessible::CharBoundary:
        return {offset, std::min(offset + 1, count)};
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
        return count == 0 ? TextSpan{} : wordOrSentence(text, offset, type);
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::NoBoundary:
        break;
    }
    return {0, count};
}

TextSpan SegmentBefore(const QString& text, int offset, QAccessible::TextBoundaryType type) {
    const TextSpan here = SegmentAt(text, offset, type);
    if (here.start <= 0) return {0, 0};
    // Spans of one kind touch, so the position before this start lies in the previous span.
    return SegmentAt(text, here.start - 1, type);
}

TextSpan SegmentAfter(const QString& text, int offset, QAccessible::TextBoundaryType type) {
    const int count = static_cast<int>(text.size());
    const TextSpan here = SegmentAt(text, offset, type);
    if (here.end >= count) return {count, count};
    return SegmentAt(text, here.end, type);
}

}  // namespace kiv
