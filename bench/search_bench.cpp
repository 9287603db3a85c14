// The search against glibc memmem over the same 200 MB buffer, and Replace all against
// the replace button's one-by-one loop and against sed. Prints the ratios at the end.
#include "base/Memory.h"
#include "search/SearchInEdit.h"
#include "platform/Application.h"
#include "editcontrol/EditControlForTests.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>

namespace {

using namespace kiv;

// Slovak-looking words in Windows-1250: small and capital letters, accented ones too.
std::string makeText(size_t size, uint32_t seed) {
    // A letter repeated here is drawn more often, so "a" comes up three times as often as "m". The
    // bytes above 0x7F are Windows-1250 letters.
    const std::string letters = "aaaeeiioouuyrrnnsstkkvlmpdbzzjhcgf\xE1\xE9\xED\xF3\xFA\xFD\xE8\x9A\x9E\xBE\xF4\xE4";
    std::mt19937 rng(seed);
    // Words take 1 to 9 letters, and a first letter becomes a capital once in 16 draws on average.
    // The generator starts from the given seed, so one build makes the same text in every run.
    std::uniform_int_distribution<size_t> pick(0, letters.size() - 1), wordLength(1, 9), capital(0, 15);
    std::string text;
    text.reserve(size + 16);
    size_t column = 0;
    while (text.size() < size) {
        size_t n = wordLength(rng);
        for (size_t i = 0; i < n; ++i) {
            auto c = static_cast<unsigned char>(letters[pick(rng)]);
            text += static_cast<char>(i == 0 && capital(rng) == 0 ? UpperCaseMap()[c] : c);
        }
        // Counts the word and the separator after it. A line breaks once the count passes 72, so
        // the longest holds 81 characters: 72 counted, then a word of 9.
        column += n + 1;
        if (column > 72) {
            text += "\r\n";
            column = 0;
        } else {
            text += ' ';
        }
    }
    // The last word and its separator can run up to 10 bytes past size, which the 16 spare bytes
    // reserved above cover. The cut may fall inside a word or between "\r" and "\n".
    text.resize(size);
    return text;
}

// No occurrence in any case: every letter of it is common, so the scan meets many
// partial candidates.
const std::string kAbsent = "nepredv\xED" "date\xBE" "n\xFD";
// 209,715,200 bytes, which still fits the int32_t lengths that FindInBuffer is given.
constexpr size_t kBigSize = 200u << 20;

// Built on the first call and then shared by Memmem, Find and LiteralLoop. Each of them calls it
// before its timed loop, so making the text is never part of a measurement.
const std::string& bigText() {
    static const std::string text = [] {
        std::string t = makeText(kBigSize, 1250);
        // Searched without frMatchCase or frWholeWord, the loosest of the option sets measured, so
        // a word absent here is absent for the stricter ones too.
        if (FindInBuffer(t.c_str(), static_cast<int32_t>(t.size()), 0, 0, kAbsent, frDown))
            throw std::logic_error("the absent word occurs in the text");
        return t;
    }();
    return text;
}

void Memmem(benchmark::State& state) {
    const std::string& text = bigText();
    // The word never occurs, so each pass reads the whole buffer. DoNotOptimize keeps the compiler
    // from dropping a call whose result is unused.
    for (auto _ : state) benchmark::DoNotOptimize(memmem(text.data(), text.size(), kAbsent.data(), kAbsent.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// told: with a progress callback that does nothing, as the window's does with no dialog.
void Find(benchmark::State& state, TFindOptions options, bool told) {
    const std::string& text = bigText();
    const auto n = static_cast<int32_t>(text.size());
    // A search down starts at the first byte and one up starts at the end, so both have the whole
    // buffer to cross.
    const int32_t start = options & frDown ? 0 : n;
    SearchProgress progress;
    if (told) progress = [](int64_t, int64_t) {};
    for (auto _ : state) {
        auto found = FindInBuffer(text.c_str(), n, start, 0, kAbsent, options, progress);
        // A match would end the scan early and make the time meaningless. The run is marked as
        // failed, and RatioReporter leaves failed runs out.
        if (found) state.SkipWithError("found the absent word");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The search as written down: every position compared through the case map.
void LiteralLoop(benchmark::State& state) {
    const std::string& text = bigText();
    for (auto _ : state) {
        // The map and the upper-case word are made anew in every pass and are part of the measured
        // time. The text itself is mapped byte by byte during the comparison.
        std::array<unsigned char, 256> map;
        for (int c = 0; c < 256; ++c) map[c] = UpperCaseMap()[c];
        std::string s = kAbsent;
        for (char& c : s) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
        const auto* t = reinterpret_cast<const unsigned char*>(text.data());
        // The last position where the whole word still fits: 209,715,200 - 15 = 209,715,185.
        const int64_t last = static_cast<int64_t>(text.size() - s.size());
        int64_t found = -1;
        for (int64_t p = 0; p <= last && found < 0; ++p) {
            size_t i = 0;
            while (i < s.size() && map[t[p + i]] == static_cast<unsigned char>(s[i])) ++i;
            if (i == s.size()) found = p;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// 10 MB in lines of 100 characters, every tenth an "a": 1,000,000 replacements.
std::string replaceText(size_t size) {
    std::string text = makeText(size, 8859);
    // Clears out both cases of the letter first, so that only the ones planted below can match,
    // even in a search that ignores case.
    for (char& c : text)
        if (c == 'a' || c == 'A') c = 'o';
    // An "a" lands on offsets 0, 10, 20 and so on. The line ends go to offsets 98 and 99 of each
    // hundred and so never overwrite one, which keeps the number of matches exact.
    for (size_t i = 0; i < text.size(); i += 10) text[i] = 'a';
    for (size_t i = 99; i < text.size(); i += 100) text[i - 1] = '\r', text[i] = '\n';
    return text;
}

constexpr size_t kReplaceSize = 10'000'000;
// Small because the one-by-one loop copies the text for each search: 5,000 matches in 50 kB
// already mean about 250 MB of copying, and the cost grows with the square of the size.
constexpr size_t kSmallSize = 50'000;

// As after a load that the user has moved the caret in: the character index is built.
void loadInto(EditControl& edit, const std::string& text) {
    edit.clearAll();
    setTextBytes(edit, text);
    // The caret must end at 0, since the one-by-one loop searches down from it and would otherwise
    // miss the first match.
    edit.setSelStart(1);
    edit.setSelStart(0);
}

void ReplaceAllFast(benchmark::State& state, size_t size, bool told) {
    const std::string text = replaceText(size);
    EditControl edit;
    SearchProgress progress;
    if (told) progress = [](int64_t, int64_t) {};
    for (auto _ : state) {
        // Each pass leaves "aa" in the control, so the text is loaded afresh with the clock
        // stopped.
        state.PauseTiming();
        loadInto(edit, text);
        state.ResumeTiming();
        int32_t count = ReplaceAllInEdit(edit, "a", "aa", frDown | frReplaceAll, progress);
        // Rounded up because offset 0 holds a match: 50,000 bytes give 5,000. A higher count would
        // mean that the inserted "aa" had been searched again.
        if (count != static_cast<int32_t>((size + 9) / 10)) state.SkipWithError("wrong count");
    }
}

// The replace button's loop: replace the match, search again from after it, each
// search on a fresh copy of the text.
void ReplaceAllOneByOne(benchmark::State& state, size_t size) {
    const std::string text = replaceText(size);
    EditControl edit;
    // The result of Replace all, made once before the timing, is what the loop below must
    // reproduce byte for byte.
    std::string fast;
    {
        loadInto(edit, text);
        ReplaceAllInEdit(edit, "a", "aa", frDown | frReplaceAll);
        fast = edit.textBytes();
    }
    for (auto _ : state) {
        state.PauseTiming();
        loadInto(edit, text);
        state.ResumeTiming();
        // Groups all the replacements into one undo step; the matching end call must follow the
        // loop.
        scintillaForTests(edit).beginUndoAction();
        bool found = FindInEdit(edit, "a", frDown | frReplaceAll);
        while (found) {
            edit.replaceSel("aa");
            // Has to go on after the inserted "aa". Starting inside it would find an "a" again and
            // the loop would never end.
            found = FindInEdit(edit, "a", frDown | frReplaceAll);
        }
        scintillaForTests(edit).endUndoAction();
        state.PauseTiming();
        if (edit.textBytes() != fast) state.SkipWithError("the two ways disagree");
        state.ResumeTiming();
    }
}

void Sed(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string in = QDir(dir.path()).filePath("in").toStdString();
    const std::string out = QDir(dir.path()).filePath("out").toStdString();
    const std::string text = replaceText(kReplaceSize);
    std::ofstream(in, std::ios::binary) << text;
    // LC_ALL=C makes sed work on single bytes, as Windows-1250 text is not valid UTF-8 in general.
    // The time includes starting the shell and sed and the file reading and writing.
    const std::string command = "LC_ALL=C sed 's/a/aa/g' '" + in + "' > '" + out + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("sed failed");
    std::ifstream result(out, std::ios::binary);
    std::string sedText((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
    EditControl edit;
    loadInto(edit, text);
    ReplaceAllInEdit(edit, "a", "aa", frDown | frReplaceAll);
    // sed minds the case and this Replace all does not, yet the results must be equal because
    // replaceText leaves no "A".
    if (edit.textBytes() != sedText) state.SkipWithError("sed and Replace all disagree");
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Failed runs and aggregates such as means are not kept. With repetitions, the last run
        // under a name replaces the earlier ones.
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void printRatios() const {
        std::printf("\nRatios (time / baseline time, smaller is better; the goal in brackets)\n");
        ratio("Find/down/matchCase", "Memmem", "2");
        ratio("Find/down/ignoreCase", "Memmem", "2");
        ratio("Find/up/matchCase", "Memmem", "2");
        ratio("Find/up/ignoreCase", "Memmem", "2");
        ratio("Find/down/wholeWord", "Memmem", "3");
        ratio("Find/up/wholeWord", "Memmem", "3");
        ratio("LiteralLoop", "Memmem", "-");
        ratio("ReplaceAll/fast/50k", "ReplaceAll/oneByOne/50k", "-");
        ratio("ReplaceAll/fast/10M", "Sed/10M", "2");
        ratio("FindTold/down/ignoreCase", "Find/down/ignoreCase", "1");
        ratio("FindTold/up/wholeWord", "Find/up/wholeWord", "1");
        ratio("ReplaceAllTold/fast/10M", "ReplaceAll/fast/10M", "1");
    }

private:
    void ratio(const std::string& name, const std::string& baseline, const char* goal) const {
        auto a = find(name), b = find(baseline);
        // find gives -1 for a benchmark that was filtered out or failed; the test on b also
        // prevents a division by zero.
        if (a < 0 || b <= 0) {
            std::printf("  %-26s vs %-24s  (not run)\n", name.c_str(), baseline.c_str());
            return;
        }
        std::printf("  %-26s vs %-24s  %7.3f  [%s]\n", name.c_str(), baseline.c_str(), a / b, goal);
    }
    // Matches the start of the name because the library appends settings to it, such as
    // "/iterations:5/real_time". No name asked for may therefore be the beginning of another
    // registered one.
    double find(const std::string& prefix) const {
        for (const auto& [name, time] : m_times)
            if (name.rfind(prefix, 0) == 0) return time;
        return -1;
    }
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    kiv::KeepLargeBlocksForReuse();  // as the program does
    // Must be set before the application object is made, which is when Qt picks its platform; no
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::TApplication app(argc, argv);
    auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("Memmem", Memmem)->Unit(ms)->MinTime(1);
    // A missing flag has a meaning too: without frDown the search goes up, without frMatchCase it
    // ignores case, so 0 is up and ignoring case.
    const std::pair<const char*, kiv::TFindOptions> finds[] = {
        {"Find/down/matchCase", frDown | frMatchCase}, {"Find/down/ignoreCase", frDown},
        {"Find/up/matchCase", frMatchCase},           {"Find/up/ignoreCase", 0},
        {"Find/down/wholeWord", frDown | frWholeWord}, {"Find/up/wholeWord", frWholeWord}};
    for (auto [name, options] : finds)
        benchmark::RegisterBenchmark(name, Find, options, false)->Unit(ms)->MinTime(1);
    benchmark::RegisterBenchmark("FindTold/down/ignoreCase", Find, frDown, true)->Unit(ms)->MinTime(1);
    benchmark::RegisterBenchmark("FindTold/up/wholeWord", Find, frWholeWord, true)->Unit(ms)->MinTime(1);
    benchmark::RegisterBenchmark("LiteralLoop", LiteralLoop)->Unit(ms)->Iterations(2);
    benchmark::RegisterBenchmark("ReplaceAll/oneByOne/50k", ReplaceAllOneByOne, kSmallSize)->Unit(ms)->Iterations(3)->UseRealTime();
    benchmark::RegisterBenchmark("ReplaceAll/fast/50k", ReplaceAllFast, kSmallSize, false)->Unit(ms)->Iterations(20)->UseRealTime();
    // Real time is essential here: sed works in a child process, whose CPU time would not be
    // counted for this one.
    benchmark::RegisterBenchmark("Sed/10M", Sed)->Unit(ms)->Iterations(5)->UseRealTime();
    benchmark::RegisterBenchmark("ReplaceAll/fast/10M", ReplaceAllFast, kReplaceSize, false)->Unit(ms)->Iterations(5)->UseRealTime();
    benchmark::RegisterBenchmark("ReplaceAllTold/fast/10M", ReplaceAllFast, kReplaceSize, true)->Unit(ms)->Iterations(5)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Only now has the reporter seen every run; the names in printRatios must agree with those
    // registered above.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
