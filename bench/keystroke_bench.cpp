// Typing into the real window: the time from a key to the painted text at the start, the
// middle and the end of big files, beside an empty file measured in the same run.
//   keystroke_bench [--small] [--skip-1gb] [--line-1gb] [--only TEXT] [--keys N] [--offscreen] [--raw]
// Inputs (ISO 8859-2 with Slovak letters, made in $TMPDIR): 100 MB of ~70-character lines,
// 1 GB of such lines and a 20 MB single line; --small makes them 10 MB, 100 MB and 2 MB;
// --line-1gb adds a 1 GB single line (100 MB with --small); --only keeps the inputs whose
// name holds TEXT ("1 GB lines"), beside the empty file.
//
// The window is the program's own (kiv::TMainForm, 1000x700, its settings as the program
// starts: word wrap on) on an Xvfb of its own (platform xcb) when Xvfb is installed, else on
// the offscreen platform. Each input is opened through TMainForm::LoadFile, as the program
// opens a file (working copy, conversion), in a child process of its own.
//
// One keystroke: a letter's QKeyEvent press and release posted to the edit control's focus
// widget, timed until the edit control's viewport has finished the first paint after it. An
// event filter on the viewport delivers the paint event itself (to the viewport's own
// handlers) and takes the time when that returns; the copy of the painted rectangle to the
// X server that follows in the same update is not in the figure. At each place the caret is
// moved with the control's API, the window is left to go idle (less than a tenth of a CPU
// used over a second), five warm-up keys are typed, then N keys (default 50), each 50 ms
// after the previous paint, with the event loop running in between. Before that, the
// "while wrapping" place types N keys at the start as soon as the load returns, while the
// control still wraps the rest of the text in the background; the note says how long the
// window took to go idle after those keys.
#include "../tests/support/ScriptedPrompts.h"
#include "editor/Main.h"
#include "editcontrol/EditControlForTests.h"
#include "platform/Application.h"
#include "base/Memory.h"
#include "platform/Resources.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

const char* const kPlaces[] = {"start", "middle", "end"};
const char* const kWhileWrapping = "while-wrapping";

struct Input {
    std::string name;
    std::string path;
    uint64_t bytes;
    bool oneLine;
};

// Lines of Slovak-looking words, 60 to 79 characters, or the same words in one line.
void makeText(const Input& input) {
    // Vowels twice as often; then áéíóúýäô šťžľčňď ŠŽ in ISO 8859-2.
    const std::string letters =
        "aaeeiioouuyrtnslkmvpdzcbhj\xE1\xE9\xED\xF3\xFA\xFD\xE4\xF4\xB9\xBB\xBE\xB5\xE8\xF2\xEF\xA9\xAE";
    std::mt19937 random(42);
    std::string block;  // about 4 MB, written again and again
    while (block.size() < (4u << 20)) {
        std::string line;
        const size_t length = 60 + random() % 20;
        while (line.size() < length) {
            for (size_t n = 2 + random() % 8; n > 0; --n) line += letters[random() % letters.size()];
            line += ' ';
        }
        line.resize(length);
        block += line + (input.oneLine ? ' ' : '\n');
    }
    std::ofstream out(input.path, std::ios::binary);
    for (uint64_t left = input.bytes; left > 0;) {
        const size_t n = std::min<uint64_t>(left, block.size());
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

double cpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void runLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the process has used less than a tenth of a CPU over a second
// (a blinking caret repaints its line, which takes a while in a very long line).
void settle() {
    std::vector<double> cpu{cpuMillis()};
    while (cpu.size() <= 10 || cpu.back() - cpu[cpu.size() - 11] > 100) {
        runLoop(100);
        cpu.push_back(cpuMillis());
        if (cpu.size() == 3000) std::fprintf(stderr, "warning: the window has not gone idle in 5 minutes\n");
    }
}

// Lets the viewport paint through its own handlers and notes when the paint has finished.
class PaintProbe : public QObject {
public:
    bool painted = false;
    Clock::time_point paintedAt;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_inside) return false;
        m_inside = true;
        QCoreApplication::sendEvent(watched, event);  // the scroll area paints the viewport
        m_inside = false;
        paintedAt = Clock::now();
        painted = true;
        return true;
    }

private:
    bool m_inside = false;
};

// Milliseconds from posting a letter to the end of the viewport's next paint.
double keystroke(QWidget* target, PaintProbe& probe, int i) {
    const int key = Qt::Key_A + i % 26;
    const QString text(QChar('a' + i % 26));
    probe.painted = false;
    const auto start = Clock::now();
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    while (!probe.painted) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (millis(Clock::now() - start) > 120000) return -1;  // no paint came
    }
    return millis(probe.paintedAt - start);
}

// Types warmUp keys, then keys keys whose times go to out as a line "place NAME MS MS ...";
// false (and a line "failed ...") when a key brought no paint.
bool typeAt(const char* place, int warmUp, int keys, QWidget* target, PaintProbe& probe, int& typed, FILE* out) {
    std::fprintf(out, "place %s", place);
    for (int i = -warmUp; i < keys; ++i) {
        const double ms = keystroke(target, probe, typed++);
        if (ms < 0) {
            std::fprintf(out, "\nfailed no paint came within 2 minutes of a key\n");
            return false;
        }
        if (i >= 0) std::fprintf(out, " %.3f", ms);
        runLoop(50);
    }
    std::fprintf(out, "\n");
    std::fflush(out);
    return true;
}

void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && !message.contains(QLatin1String("XDG_RUNTIME_DIR")))
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The child's work: opens the input in the real window and types; writes its figures to out
// as lines "wrap 0|1", "load SECONDS", "place NAME MS MS ...", or ends with "refused MESSAGE"
// (the window would not open the file) or "failed MESSAGE".
void typeInWindow(const Input& input, int keys, const char* platform, FILE* out) {
    kiv::KeepLargeBlocksForReuse();  // as the program does
    qInstallMessageHandler(quietHandler);
    qputenv("QT_QPA_PLATFORM", platform);
    int argc = 1;
    char name[] = "keystroke_bench";
    char* argv[] = {name, nullptr};
    kiv::TApplication app(argc, argv);
    app.setTitle(QStringLiteral("Editor 8859-2"));
    kiv::InitResources();
    kiv::test::ScriptedPrompts prompts;  // a question the program asks fails the run
    kiv::TMainForm form;
    form.resize(1000, 700);
    form.show();
    form.activateWindow();
    settle();

    const auto start = Clock::now();
    try {
        form.LoadFile(QString::fromStdString(input.path), false);
    } catch (const std::exception& e) {
        std::fprintf(out, "refused %s\n", e.what());
        return;
    }
    std::fprintf(out, "load %.3f\n", millis(Clock::now() - start) / 1000);
    std::fprintf(out, "wrap %d\n", wordWrap(*form.EditWnd) ? 1 : 0);
    for (const QString& notice : prompts.notices) std::fprintf(stderr, "notice: %s\n", qPrintable(notice));

    QWidget* target = form.EditWnd->focusProxy();
    form.activateWindow();  // back from the load's progress box, as a window manager does
    form.EditWnd->setFocus();
    PaintProbe probe;
    form.EditWnd->viewport()->installEventFilter(&probe);
    int typed = 0;
    if (input.bytes > 0) {  // at once, while the rest is wrapped
        if (!typeAt(kWhileWrapping, 0, keys, target, probe, typed, out)) return;
        const auto typedAt = Clock::now();
        settle();  // idle means a second at rest: that second is not the wrap's
        std::fprintf(out, "idle %.3f\n", std::max(0.0, millis(Clock::now() - typedAt) / 1000 - 1));
    }
    settle();
    if (QApplication::focusWidget() != target) std::fprintf(stderr, "warning: the edit control has not the focus\n");
    for (const char* place : kPlaces) {
        settle();
        const int32_t length = form.EditWnd->textLength();
        const int32_t caret = place == kPlaces[0] ? 0 : place == kPlaces[1] ? length / 2 : length;
        form.EditWnd->setAnchorAndCaret(caret, caret);
        settle();
        if (!typeAt(place, 5, keys, target, probe, typed, out)) return;
    }
}

struct Figures {
    std::string failure;  // "refused: why" or "failed: why"; empty when measured
    double loadSeconds = 0;
    bool wrap = false;
    double peakMiB = 0;
    double idleAfterWrapKeys = 0;
    std::map<std::string, std::vector<double>> places;
};

Figures measure(const Input& input, int keys, const char* platform) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        FILE* out = fdopen(fds[1], "w");
        typeInWindow(input, keys, platform, out);
        std::fclose(out);
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);

    Figures figures;
    figures.peakMiB = usage.ru_maxrss / 1024.0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "refused" || what == "failed") figures.failure = what + ":" + line.substr(what.size());
        else if (what == "load") words >> figures.loadSeconds;
        else if (what == "wrap") words >> figures.wrap;
        else if (what == "idle") words >> figures.idleAfterWrapKeys;
        else if (what == "place") {
            std::string place;
            words >> place;
            for (double ms; words >> ms;) figures.places[place].push_back(ms);
        }
    }
    if (figures.failure.empty() && figures.places.size() < 3)
        figures.failure = "failed: the child ended with status " + std::to_string(status);
    return figures;
}

// The q-quantile, interpolated between the two nearest samples.
double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double at = q * (v.size() - 1);
    const size_t below = static_cast<size_t>(at);
    if (below + 1 >= v.size()) return v.back();
    return v[below] + (at - below) * (v[below + 1] - v[below]);
}

// Starts an Xvfb of its own on a free display; returns its pid, or 0 when there is none.
pid_t startXvfb(std::string& display) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // it ends with the benchmark
        close(fds[0]);
        freopen("/dev/null", "w", stderr);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;  // up to the newline: Xvfb ends if the pipe closes before it
    for (char c; read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
    close(fds[0]);
    if (number.empty()) {
        waitpid(pid, nullptr, 0);
        return 0;
    }
    display = ":" + number;
    return pid;
}

std::string mb(uint64_t bytes) {
    return bytes >= (1u << 30) ? std::to_string(bytes >> 30) + " GB" : std::to_string(bytes >> 20) + " MB";
}

}  // namespace

int main(int argc, char** argv) {
    bool small = false, skipBig = false, lineBig = false, offscreen = false, raw = false;
    int keys = 50;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--small") small = true;
        else if (a == "--skip-1gb") skipBig = true;
        else if (a == "--line-1gb") lineBig = true;
        else if (a == "--offscreen") offscreen = true;
        else if (a == "--raw") raw = true;
        else if (a == "--keys" && i + 1 < argc) keys = std::max(2, std::atoi(argv[++i]));
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--small] [--skip-1gb] [--line-1gb] [--only TEXT] [--keys N] [--offscreen] [--raw]\n", argv[0]);
            return 2;
        }
    }
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string storeDir = folder + "/kivedit-keys-XXXXXX";
    if (!mkdtemp(storeDir.data())) std::abort();
    setenv("KIVEDIT_STORE", (storeDir + "/store.sqlite").c_str(), 1);  // a scratch language store, never the user's

    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    std::string platform = "offscreen", display;
    pid_t xvfb = offscreen ? 0 : startXvfb(display);
    if (xvfb) {
        platform = "xcb";
        setenv("DISPLAY", display.c_str(), 1);
    }
    const std::string where = xvfb ? "xcb on Xvfb " + display : std::string("offscreen (no Xvfb)");

    const uint64_t MiB = 1u << 20;
    const uint64_t lines = (small ? 10 : 100) * MiB, big = (small ? 100 : 1024) * MiB, line = (small ? 2 : 20) * MiB;
    std::vector<Input> inputs = {
        {"empty", folder + "/kivedit-keys-empty.txt", 0, false},
        {mb(lines) + " lines", folder + "/kivedit-keys-lines.txt", lines, false},
        {mb(big) + " lines", folder + "/kivedit-keys-big.txt", big, false},
        {mb(line) + " single line", folder + "/kivedit-keys-line.txt", line, true},
    };
    if (lineBig) inputs.push_back({mb(big) + " single line", folder + "/kivedit-keys-bigline.txt", big, true});
    if (skipBig) inputs.erase(inputs.begin() + 2);
    if (!only.empty())
        inputs.erase(std::remove_if(inputs.begin() + 1, inputs.end(),
                                    [&](const Input& input) { return input.name.find(only) == std::string::npos; }),
                     inputs.end());

    std::ostringstream table;
    auto say = [&](const char* format, auto... values) {
        char line[512];
        std::snprintf(line, sizeof line, format, values...);
        std::fputs(line, stdout);
        std::fflush(stdout);
        table << line;
    };
    double baseMedian = 0, baseP99 = 0;
    std::string notes;
    say("| input | caret | median ms | p99 ms | max ms | median / baseline | p99 / baseline |\n"
        "|---|---|---|---|---|---|---|\n");
    for (const Input& input : inputs) {
        makeText(input);
        std::remove((input.path + "~").c_str());  // a working copy a stopped run left
        const Figures f = measure(input, keys, platform.c_str());
        std::remove(input.path.c_str());
        std::remove((input.path + "~").c_str());
        char note[256];
        if (!f.failure.empty()) {
            say("| %s | all | %s | | | | |\n", input.name.c_str(), f.failure.substr(0, f.failure.find(':')).c_str());
            std::snprintf(note, sizeof note, "- %s: %s\n", input.name.c_str(), f.failure.c_str());
            notes += note;
            continue;
        }
        std::snprintf(note, sizeof note,
                      "- %s: LoadFile took %.2f s, word wrap %s, peak memory %.0f MiB; after the keys typed "
                      "while wrapping, idle %.2f s later\n",
                      input.name.c_str(), f.loadSeconds, f.wrap ? "on" : "off", f.peakMiB, f.idleAfterWrapKeys);
        notes += note;
        if (&input == &inputs.front()) {  // the baseline: its three places together
            std::vector<double> all;
            for (const auto& [place, times] : f.places) all.insert(all.end(), times.begin(), times.end());
            baseMedian = quantile(all, 0.5);
            baseP99 = quantile(all, 0.99);
            say("| empty (baseline) | all | %.2f | %.2f | %.2f | 1.00x | 1.00x |\n", baseMedian, baseP99,
                quantile(all, 1));
            continue;
        }
        for (const char* place : {kWhileWrapping, kPlaces[0], kPlaces[1], kPlaces[2]}) {
            const std::vector<double>& times = f.places.at(place);
            if (raw) {  // every key's time, in the order typed
                for (double ms : times) std::fprintf(stderr, " %.1f", ms);
                std::fprintf(stderr, "  <- %s, %s\n", input.name.c_str(), place);
            }
            const double median = quantile(times, 0.5), p99 = quantile(times, 0.99);
            say("| %s | %s | %.2f | %.2f | %.2f | %.2fx | %.2fx |\n", input.name.c_str(), place, median, p99,
                quantile(times, 1), median / baseMedian, p99 / baseP99);
        }
    }
    std::printf("\n%s", notes.c_str());
    std::filesystem::remove_all(storeDir);
    if (xvfb) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }

    const std::filesystem::path result = std::filesystem::path(KIV_BENCH_DIR) / "results" / "keystroke.md";
    std::ofstream md(result);
    md << "`build/bench/keystroke_bench" << (small ? " --small" : "") << (skipBig ? " --skip-1gb" : "")
       << (lineBig ? " --line-1gb" : "") << (only.empty() ? "" : " --only '" + only + "'")
       << "`: time from a key to the painted text in the program's window (1000x700, word wrap on as the "
       << "program starts, platform " << where << "), " << keys
       << " keys at each place after 5 warm-up keys, 50 ms apart (\"while-wrapping\": at the start as soon "
       << "as the load returns, while the control wraps the rest, no warm-up): median, 99th percentile (interpolated; of 50 "
       << "keys it lies between the two slowest) and slowest key; the first two against the empty file's "
       << "figures of the same run. Load average at the start: " << load.substr(0, load.find(' ')) << " ("
       << std::thread::hardware_concurrency() << " cores).\n\n"
       << table.str() << "\n" << notes;
    std::printf("platform: %s; written to %s\n", where.c_str(), result.c_str());
    return 0;
}
