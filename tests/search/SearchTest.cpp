/*
 * Checks finding and replacing in a Windows-1250 text against a plain, slow model of the same
 * rules, on worked examples and on random texts. Doc stands for an edit control: a text, a
 * selection and a modified flag. Replace-all runs on two copies of one Doc, as a loop of single
 * replacements and as one edit laid over the text, and the copies must end up equal in all fields.
 * The capital and delimiter tables are compared byte by byte with outside definitions, since
 * matching without case and whole words rest on them. The later tests pass a progress callback,
 * which must not alter a result and may end the search by throwing.
 */
#include "search/Search.h"
#include "Iconv.h"
#include "ReplaceAllInBuffer.h"
#include "SlowSearch.h"

#include <gtest/gtest.h>

#include <QChar>

#include <algorithm>
#include <cctype>
#include <random>

namespace kiv {
namespace {

// Up has no flag of its own: it is the absence of frDown, so kUp adds nothing when it is combined
// with other options.
constexpr TFindOptions kDown = frDown, kUp = 0;

using test::ReplaceAllInBuffer;
using test::slowFind;
using test::slowIsBreak;
using test::slowNextWordStart;
using test::slowUpperCase;

struct Doc {
    std::string text;
    int32_t selStart = 0;
    int32_t selLength = 0;
    bool modified = false;
    // Compares the modified flag and the selection too, so a replace-all that gets the text right
    // but leaves the caret elsewhere still fails.
    bool operator==(const Doc&) const = default;
};

// Lets a failed comparison print the text, the selection as start+length and the flag, instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Doc& d) {
    return os << '"' << d.text << "\" sel " << d.selStart << '+' << d.selLength << (d.modified ? " modified" : "");
}

// Leaves an empty selection just behind the inserted text. The next search down starts there, so
// inserted text is never searched again: replacing "a" by "aa" in "aaa" ends after three rounds
// with "aaaaaa".
void replaceSel(Doc& d, const std::string& with) {
    d.text.replace(d.selStart, d.selLength, with);
    d.selStart += static_cast<int32_t>(with.size());
    d.selLength = 0;
    d.modified = true;
}

// Selects the match, so that a following replaceSel replaces exactly it. When nothing is found the
// Doc keeps its selection. An empty find text counts as not found, which ends the replace loop
// after at most the one replacement made before it.
bool slowFindInDoc(Doc& d, const std::string& find, TFindOptions options) {
    if (find.empty() || d.text.empty()) return false;
    auto p = slowFind(d.text, d.selStart, d.selLength, find, options);
    if (!p) return false;
    d.selStart = *p;
    d.selLength = static_cast<int32_t>(find.size());
    return true;
}

// The replace button's loop, one replacement and one text copy at a time.
void slowReplaceAll(Doc& d, const std::string& find, const std::string& with, TFindOptions options) {
    // The selection is compared without case even under frMatchCase; only the searches after it
    // obey the options. With an empty find text and an empty selection both sides are equal, so
    // the new text is inserted once at the caret.
    if (slowUpperCase(d.text.substr(d.selStart, d.selLength)) == slowUpperCase(find)) replaceSel(d, with);
    bool found = slowFindInDoc(d, find, options);
    while (found) {
        replaceSel(d, with);
        found = slowFindInDoc(d, find, options);
    }
}

// Applies all replacements as one edit that spans from its start over its whole length. The caret
// goes behind that edit, which agrees with the loop only if the edit ends at the last replaced
// match. No edit means nothing was replaced, and the Doc, with its modified flag, stays as it was.
void fastReplaceAll(Doc& d, const std::string& find, const std::string& with, TFindOptions options) {
    auto edit = ReplaceAllInBuffer(d.text, d.selStart, d.selLength, find, with, options);
    if (!edit) return;
    d.text.replace(edit->start, edit->length, edit->replacement);
    d.selStart = edit->start + static_cast<int32_t>(edit->replacement.size());
    d.selLength = 0;
    d.modified = true;
}

// ---- The code page's capitals and delimiters ----

// What each byte is comes from the system's Windows-1250 table, its capital from Qt: a
// letter goes to its capital where the code page has one, anything else stays.
TEST(Search, UpperCaseMapsEachSmallLetterToItsCapitalAndNothingElse) {
    for (int c = 0; c < 256; ++c) {
        // A byte that the code page leaves undefined gives no character, and is then expected to
        // map to itself.
        const std::optional<char32_t> character = test::iconvCharacter("CP1250", static_cast<unsigned char>(c));
        const char32_t capital = character ? QChar::toUpper(*character) : 0;
        // A capital that exists in Unicode but not in the code page falls back to the byte itself,
        // as with the micro sign 0xB5, whose capital is a Greek letter.
        const int expected = character ? test::iconvByte("CP1250", capital).value_or(c) : c;
        EXPECT_EQ(UpperCaseMap()[c], expected) << "byte " << c;
    }
    // Spelled out because a rule of subtracting 0x20 would get some of them wrong: 0xF7 is the
    // division sign and 0xD7 the multiplication sign, not a pair of letters, and 0xFF is an accent
    // mark, not the small form of 0xDF.
    for (int kept : {0xDF, 0xB5, 0xFF, 0xF7, 0xD7}) EXPECT_EQ(UpperCaseMap()[kept], kept) << "byte " << kept;
    // The distance between small letter and capital varies: 0xE8 to 0xC8 is 0x20, but 0x9A to 0x8A
    // is 0x10. The sharp s equals only itself.
    EXPECT_TRUE(SameTextIgnoringCase("\xE8" "as \x9A\xFD\xDF", "\xC8" "AS \x8A\xDD\xDF"));
}

TEST(Search, WordBreakCharsHoldAllButDigitsAndAsciiLettersAndUpperCasingKeepsTheClass) {
    int members = 0;
    for (int c = 0; c < 256; ++c) {
        members += WordBreakChars.contains(static_cast<unsigned char>(c));
        EXPECT_EQ(WordBreakChars.contains(static_cast<unsigned char>(c)), slowIsBreak(static_cast<unsigned char>(c)));
        // A byte and its capital must be of the same class, so that word boundaries are the same
        // in a text before and after upper-casing.
        EXPECT_EQ(WordBreakChars.contains(UpperCaseMap()[c]), WordBreakChars.contains(static_cast<unsigned char>(c)));
    }
    // 256 bytes less 10 digits and 52 ASCII letters leave 194. Accented letters are among the
    // delimiters.
    EXPECT_EQ(members, 194);
}

// The word scan of the model the search is checked against.
TEST(Search, NextWordStartPassesOverTheWordAtTheStartDownAndTakesItUp) {
    // The scan moves p from its start towards last, and at is where it must stop. Down from 0 in
    // "ab cd" it skips the word it stands on and stops at 3; with last 2 it finds none. Up from 2
    // it stops at 0. In the last row the accented letter is a delimiter, so a word starts at 1.
    struct Case {
        const char* text;
        int32_t p, last;
        bool down, found;
        int32_t at;
    } cases[] = {
        {"ab cd", 0, 4, true, true, 3},  {"ab cd", 1, 4, true, true, 3}, {"ab cd", 2, 4, true, true, 3},
        {"ab cd", 0, 2, true, false, 0}, {"ab cd", 4, 0, false, true, 3}, {"ab cd", 2, 0, false, true, 0},
        {"  ab", 1, 0, false, false, 0}, {"\xE8" "as", 0, 2, true, true, 1},
    };
    for (const Case& c : cases) {
        int32_t p = c.p;
        bool found = slowNextWordStart(c.text, p, c.last, c.down);
        EXPECT_EQ(found, c.found) << c.text << " from " << c.p;
        // Where p ends after a failed scan is not checked; the 0 in those rows is only a filler.
        if (found) { EXPECT_EQ(p, c.at) << c.text << " from " << c.p; }
    }
}

// ---- Worked examples ----

struct FindCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::string text;
    int32_t selStart, selLength;
    std::string find;
    TFindOptions options;
    // The offset of the match's first character, or nullopt where there must be no match.
    std::optional<int32_t> expected;
};

// Gives 70000 characters with one match, for offsets that don't fit in 16 bits. The last place
// where the word fits without lengthening the text is 69994, as 69994 + 6 = 70000.
std::string longText(int32_t at) {
    std::string text(70000, 'x');
    text.replace(at, 6, "needle");
    return text;
}

// GoogleTest finds this by the argument's type and shows the row's name in place of a dump of its
// bytes.
void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class FindExamples : public testing::TestWithParam<FindCase> {};

// Each row is checked on the model as well, so the generated tests compare against a model that is
// known to give these answers.
TEST_P(FindExamples, FindsWhatTheLoopFinds) {
    const FindCase& c = GetParam();
    EXPECT_EQ(FindInBuffer(c.text.c_str(), static_cast<int32_t>(c.text.size()), c.selStart, c.selLength, c.find,
                           c.options),
              c.expected);
    EXPECT_EQ(slowFind(c.text, c.selStart, c.selLength, c.find, c.options), c.expected);
}

// Down, a search starts behind the selection: in "aaaa" with 0+2 selected, "aa" is found at 2. Up,
// a match must end at or before the selection's start and the length doesn't count: in "xabx" from
// 2, "ab" at 1 would end at 3 and is refused. Whole-word rows follow the delimiter set, so a find
// text that begins with an accented letter cannot start a word, while one with such a letter
// inside can match.
INSTANTIATE_TEST_SUITE_P(
    Search, FindExamples,
    testing::Values(
        FindCase{"AaaaFirst", "aaaa", 0, 0, "aa", kDown, 0}, FindCase{"AaaaSecond", "aaaa", 0, 2, "aa", kDown, 2},
        FindCase{"AaaaThird", "aaaa", 2, 2, "aa", kDown, std::nullopt},
        FindCase{"AsAfterAccentedLetter", "\xE8" "as x", 0, 0, "as", kDown | frWholeWord, 1},
        FindCase{"WordWithAccentedLetter", "x m\xE4so je", 0, 0, "m\xE4so", kDown | frWholeWord, 2},
        FindCase{"WordFromAccentedLetter", "x m\xE4so je", 0, 0, "\xE4so", kDown | frWholeWord, std::nullopt},
        FindCase{"WordFromAccentedLetterUp", "\xE4so \xE4so", 8, 0, "\xE4so", kUp | frWholeWord, std::nullopt},
        FindCase{"WordAtCaretPassedOver", "ab x ab", 0, 0, "ab", kDown | frWholeWord, 5},
        FindCase{"OnlyWordAtCaret", "ab x", 0, 0, "ab", kDown | frWholeWord, std::nullopt},
        FindCase{"WordUpFromEnd", "ab cd", 5, 0, "cd", kUp | frWholeWord, 3},
        FindCase{"PartOfWordUp", "ab cd", 5, 0, "c", kUp | frWholeWord, std::nullopt},
        FindCase{"CaretInWordUpTakesIt", "ab cd", 5, 0, "ab", kUp | frWholeWord, 0},
        FindCase{"CapitalsFindSmall", "\xE8" "as", 0, 0, "\xC8" "AS", kDown, 0},
        FindCase{"CapitalsWithMatchCase", "\xE8" "as", 0, 0, "\xC8" "AS", kDown | frMatchCase, std::nullopt},
        FindCase{"SmallFindCapitals", "\xC8" "AS", 0, 0, "\xE8" "as", kDown, 0},
        FindCase{"SharpSNotFolded", "SS \xDF", 0, 0, "\xDF", kDown, 3},
        FindCase{"EndsAtLastCharacter", "xyzab", 0, 0, "ab", kDown, 3},
        FindCase{"BeginsAtFirstCharacterUp", "abxyz", 5, 0, "ab", kUp, 0},
        FindCase{"TooCloseToStartUp", "abc", 1, 0, "ab", kUp, std::nullopt},
        FindCase{"OverlapsSelectionUp", "xabx", 2, 2, "ab", kUp, std::nullopt},
        FindCase{"SelectionLengthIgnoredUp", "abab", 2, 2, "ab", kUp, 0},
        FindCase{"LongerThanText", "ab", 0, 0, "abc", kDown, std::nullopt},
        FindCase{"EmptyText", "", 0, 0, "a", kDown, std::nullopt},
        FindCase{"Beyond65535Down", longText(66000), 0, 0, "needle", kDown, 66000},
        FindCase{"Beyond65535Up", longText(66000), 70000, 0, "NEEDLE", kUp, 66000},
        FindCase{"Beyond65535UpFromMiddle", longText(69994), 68000, 0, "needle", kUp, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Search, SelectionOutsideTheTextReadsOnlyTheText) {
    const std::string text = "abcab";
    // A start past the end counts as the end, so the search up from 40 finds the match that ends
    // at 5.
    EXPECT_EQ(FindInBuffer(text.c_str(), 5, 40, 0, "ab", kUp), 3);
    // Start and length are added before the limit is applied: -7 + 2 is -5, which becomes 0.
    // Limiting the start first would begin at 2 and find 3 instead.
    EXPECT_EQ(FindInBuffer(text.c_str(), 5, -7, 2, "ab", kDown), 0);
    // The sum of these two doesn't fit in 32 bits; wrapped around, it would be -2 and the search
    // would start at 0 and find a match.
    EXPECT_EQ(FindInBuffer(text.c_str(), 5, INT32_MAX, INT32_MAX, "ab", kDown), std::nullopt);
    // The length passed in decides, not the terminating zero: the buffer still holds "abcab", but
    // none of it may be matched.
    EXPECT_EQ(FindInBuffer(text.c_str(), 0, 0, 0, "ab", kDown), std::nullopt);
}

// A search without case has to compare capitals, and this makes sure that the folding doesn't
// reach the caller's string.
TEST(Search, FindInBufferLeavesTheCallersSearchTextAlone) {
    const std::string find = "\xE8" "as";
    const std::string text = "\xC8" "AS";
    EXPECT_EQ(FindInBuffer(text.c_str(), 3, 0, 0, find, kDown), 0);
    EXPECT_EQ(find, "\xE8" "as");
}

// ---- Generated cases against the one-position-at-a-time search ----

// Letters that fold and letters that don't, digits, delimiters, accented letters.
const std::string kAlphabet = "aAb 1.\xE8\xC8\xDF\xE4\xC4\n";

// The length may be 0, so empty texts occur too. With only a dozen different characters, short
// find texts repeat often.
std::string randomText(std::mt19937& rng, size_t maxLength) {
    std::uniform_int_distribution<size_t> length(0, maxLength);
    std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
    std::string text(length(rng), ' ');
    for (char& c : text) c = kAlphabet[pick(rng)];
    return text;
}

// Three times in four the find text is cut out of the text itself, if that is long enough, because
// random strings would seldom match. The result is never empty; callers put in the empty find text
// themselves.
std::string randomSearchText(std::mt19937& rng, const std::string& text) {
    std::uniform_int_distribution<int> way(0, 3);
    std::uniform_int_distribution<size_t> length(1, 4);
    size_t n = length(rng);
    if (way(rng) > 0 && text.size() >= n) {
        std::uniform_int_distribution<size_t> at(0, text.size() - n);
        return text.substr(at(rng), n);
    }
    std::string s = randomText(rng, 4);
    return s.empty() ? "a" : s;
}

TEST(Search, FindInBufferAgreesWithTheLoopOnGeneratedCases) {
    // The fixed seed repeats the same cases on each run, so a failing round can be run again.
    std::mt19937 rng(1250);
    int found = 0;
    for (int round = 0; round < 60000; ++round) {
        std::string text = randomText(rng, round % 10 == 0 ? 300 : 40);
        const auto n = static_cast<int32_t>(text.size());
        std::uniform_int_distribution<int32_t> start(0, n);
        int32_t selStart = start(rng);
        // The length is limited by what is left behind the start, so the selection stays within
        // the text; selections outside it have their own test.
        std::uniform_int_distribution<int32_t> length(0, n - selStart);
        int32_t selLength = round % 3 == 0 ? 0 : length(rng);
        std::string find = round % 500 == 0 ? std::string() : randomSearchText(rng, text);
        // The round number runs through the combinations of direction, whole word and match case;
        // the mask keeps other bits out.
        TFindOptions options = static_cast<TFindOptions>(round % 8) & (frDown | frWholeWord | frMatchCase);
        auto expected = slowFind(text, selStart, selLength, find, options);
        found += expected.has_value();
        ASSERT_EQ(FindInBuffer(text.c_str(), n, selStart, selLength, find, options), expected)
            << "text \"" << text << "\" sel " << selStart << '+' << selLength << " find \"" << find << "\" options "
            << options;
    }
    EXPECT_GT(found, 10000);  // the generator gives matches as well as misses
}

TEST(Search, ReplaceAllAgreesWithTheLoopOnGeneratedCases) {
    std::mt19937 rng(8859);
    for (int round = 0; round < 20000; ++round) {
        Doc doc{randomText(rng, round % 10 == 0 ? 200 : 30)};
        const auto n = static_cast<int32_t>(doc.text.size());
        doc.selStart = std::uniform_int_distribution<int32_t>(0, n)(rng);
        doc.selLength = round % 2 ? 0 : std::uniform_int_distribution<int32_t>(0, n - doc.selStart)(rng);
        std::string find = round % 400 == 0 ? std::string() : randomSearchText(rng, doc.text);
        // Makes the find text equal to the selection but for case, so that the replacement before
        // the first search also happens under frMatchCase, where a search might not find that
        // text.
        if (round % 7 == 0 && doc.selLength > 0) find = slowUpperCase(doc.text.substr(doc.selStart, doc.selLength));
        std::string with = randomText(rng, 3);
        if (round % 5 == 0) with = find + with;  // holds the find text
        // Replace-all goes down only, so frDown is fixed; the shifted part takes the values 0, 2,
        // 4 and 6 to vary the other options.
        TFindOptions options = frDown | frReplaceAll | (static_cast<TFindOptions>(round % 4) << 1);
        // Both runs need their own copy, as each changes its Doc; doc stays as it was for the
        // failure message.
        Doc slow = doc, fast = doc;
        slowReplaceAll(slow, find, with, options);
        fastReplaceAll(fast, find, with, options);
        ASSERT_EQ(fast, slow) << "from " << doc << " find \"" << find << "\" with \"" << with << "\" options "
                              << options;
    }
}

// A text of three progress steps and more, with "ab" as a word and inside words on both
// sides of each step boundary.
std::string steppedText() {
    constexpr int64_t kStep = SearchProgressStep;
    std::string text(3 * kStep + 100, 'x');
    // With at = kStep - 1 the "a" is the last character before the boundary and the "b" the first
    // one after it, so a search that works step by step must not lose the match between two steps.
    // At 2 * kStep the match starts right on the boundary.
    for (int64_t at : {kStep - 1, 2 * kStep, 3 * kStep - 1}) text.replace(at - 1, 4, " ab ");
    // These stand between x's and have a capital B, so they match only when neither whole words
    // nor case are asked for.
    for (int64_t at : {kStep + 5, 2 * kStep - 10, 2 * kStep + 20, 2 * kStep + 97}) text.replace(at, 2, "aB");
    return text;
}

TEST(Search, ProgressIsToldAndChangesNothingThatIsFound) {
    const std::string text = steppedText();
    const auto n = static_cast<int32_t>(text.size());
    for (TFindOptions options : {kDown, kUp, kDown | frWholeWord, kUp | frWholeWord, kDown | frMatchCase}) {
        // Find next after Find next, through every match.
        int32_t selStart = (options & frDown) ? 0 : n, selLength = 0;
        for (;;) {
            const auto withSteps =
                FindInBuffer(text.c_str(), n, selStart, selLength, "ab", options, [](int64_t, int64_t) {});
            ASSERT_EQ(withSteps, FindInBuffer(text.c_str(), n, selStart, selLength, "ab", options)) << options;
            if (!withSteps) break;
            // Selecting the match moves the search on in both directions: down it continues behind
            // these two characters, up it ends before them.
            selStart = *withSteps;
            selLength = 2;
        }
        // A search that finds nothing tells each step but the last.
        std::vector<int64_t> told;
        const int32_t from = (options & frDown) ? 0 : n;
        EXPECT_FALSE(FindInBuffer(text.c_str(), n, from, 0, "zz", options, [&](int64_t done, int64_t total) {
            // The first number is the work done and not a position, so it must grow in a search up
            // as well, and it never reaches the total.
            EXPECT_LT(done, total);
            told.push_back(done);
        }));
        // The text is three steps and 100 characters long; the 100 left over bring no further
        // call.
        EXPECT_EQ(told.size(), 3) << options;
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    }
    for (TFindOptions options : {kDown, kDown | frWholeWord, kDown | frMatchCase}) {
        int told = 0;
        const auto ranges = ReplaceAllRanges(text, 0, 0, "ab", options, [&](int64_t, int64_t) { ++told; });
        const auto plain = ReplaceAllRanges(text, 0, 0, "ab", options);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the size of
        // one.
        ASSERT_EQ(ranges.size(), plain.size()) << options;
        for (size_t i = 0; i < ranges.size(); ++i) EXPECT_EQ(ranges[i].start, plain[i].start) << options;
        EXPECT_GE(told, 2) << options;
    }
}

// The exception has to pass out through the search unchanged, which lets a caller break off a long
// one. Stop has no base class, so a handler for std::exception inside would not catch it. "zz"
// occurs nowhere in the text, so the search cannot return before its first progress call.
TEST(Search, WhatProgressThrowsEndsTheSearch) {
    const std::string text = steppedText();
    struct Stop {};
    const SearchProgress stop = [](int64_t, int64_t) { throw Stop{}; };
    EXPECT_THROW(FindInBuffer(text.c_str(), static_cast<int32_t>(text.size()), 0, 0, "zz", kDown, stop), Stop);
    EXPECT_THROW(ReplaceAllRanges(text, 0, 0, "ab", kDown, stop), Stop);
}

// In "a-a-a-a" with the caret at 3, only the matches at 4 and 6 are replaced, and the caret ends
// at 7. In the match-case row "ABC" goes because it is the selection, and "abc" because the search
// finds it. The whole-word text starts with a space because a word right at the caret would be
// passed over.
TEST(Search, ReplaceAllExamples) {
    struct Case {
        const char* name;
        Doc before;
        std::string find, with;
        TFindOptions options;
        Doc after;
        int32_t count;
    } cases[] = {
        {"ReplaceTextHoldsFindText", {"aaa", 0, 0}, "a", "aa", 0, {"aaaaaa", 6, 0, true}, 3},
        {"FromTheMiddle", {"a-a-a-a", 3, 0}, "a", "b", 0, {"a-a-b-b", 7, 0, true}, 2},
        {"SelectionEqualUpToCase", {"ABC abc", 0, 3}, "abc", "x", frMatchCase, {"x x", 3, 0, true}, 2},
        {"WholeWordsOnly", {" ab abc ab", 0, 0}, "ab", "X", frWholeWord, {" X abc X", 8, 0, true}, 2},
        {"EmptyFindTextInsertsAtCaret", {"abc", 1, 0}, "", "x", 0, {"axbc", 2, 0, true}, 1},
        {"NothingToReplace", {"abc", 1, 1}, "x", "y", 0, {"abc", 1, 1, false}, 0},
    };
    for (const Case& c : cases) {
        Doc doc = c.before;
        // Run once here for the count alone; the edit itself is applied by the second run in
        // fastReplaceAll, on the still unchanged doc.
        auto edit = ReplaceAllInBuffer(doc.text, doc.selStart, doc.selLength, c.find, c.with, c.options | frDown);
        EXPECT_EQ(edit ? edit->count : 0, c.count) << c.name;
        fastReplaceAll(doc, c.find, c.with, c.options | frDown);
        EXPECT_EQ(doc, c.after) << c.name;
    }
}

}  // namespace
}  // namespace kiv
