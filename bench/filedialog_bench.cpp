// Listing a folder of 20,000 entries (names in UTF-8 and in ISO 8859-2, half of them
// links or folders) in the Open dialog, against baselines measured in the same run:
//   readdir:        the names alone, as a loop over readdir();
//   readdir + stat: the same with lstat of every entry, the system calls the list needs;
//   ls -f:          the shell's listing without sorting, into /dev/null;
// and ours: the entries made (names shown, sort keys, the stat of a link's target)
// without a list; the folder read by bytes on the list's thread until every row is in the model
// (sorted, filtered): its first rows, every name in, and with every size and time; and the
// whole dialog shown and painted with every name in, and with every size and time, beside
// the same dialog on an empty folder. Medians of 7 runs on a warm cache.
//   filedialog_bench [MOUNT SERVER]   makes the folder in SERVER (the server's side of a
//   share, quick to fill) and lists it through MOUNT (the share as the desktop sees it).
#include "filedialog/FileDialog.h"
#include "filedialog/FolderModel.h"
#include "filedialog/FolderReading.h"
#include "platform/Application.h"

#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntries = 20000;
constexpr int kRuns = 7;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double median(const std::function<double()>& run) {
    std::vector<double> times;
    run();  // warm-up
    for (int i = 0; i < kRuns; ++i) times.push_back(run());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void makeFolder(const std::string& path) {
    for (int i = 0; i < kEntries; ++i) {
        const std::string number = std::to_string(i);
        const std::string name = i % 2 ? "\xAEiados\xBB-" + number + ".txt" : "\xC5\xBDiados\xC5\xA5-" + number + ".txt";
        const std::string at = path + "/" + name;
        if (i % 4 == 1) {
            if (symlink("target.txt", at.c_str()) != 0) std::abort();
        } else if (i % 10 == 3) {
            if (mkdir(at.c_str(), 0755) != 0) std::abort();
        } else {
            const int fd = open(at.c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0) std::abort();
            close(fd);
        }
    }
}

double readdirOnly(const std::string& path, bool withStat) {
    const auto start = Clock::now();
    DIR* dir = opendir(path.c_str());
    size_t count = 0;
    while (const dirent* d = readdir(dir)) {
        if (withStat) {
            struct stat st {};
            fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW);
        }
        ++count;
    }
    closedir(dir);
    if (count < kEntries) std::abort();
    return seconds(start);
}

double lsF(const std::string& path) {
    const std::string command = "ls -f '" + path + "' >/dev/null";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) std::abort();
    return seconds(start);
}

double entriesMade(const QByteArray& path) {
    const auto start = Clock::now();
    size_t count = 0;
    kiv::ReadFolder(path, [&](std::vector<kiv::FolderEntry>&& batch) {
        count += batch.size();
        return true;
    });
    if (count < kEntries) std::abort();
    return seconds(start);
}

struct ListTimes {
    double firstRows = 0, everyName = 0, complete = 0;
};

ListTimes modelRead(const QByteArray& path) {
    kiv::FolderModel model;
    model.setNamePatterns(QStringLiteral("*.txt; *.doc"));
    ListTimes t;
    const auto start = Clock::now();
    model.setFolder(path);
    while (!model.isComplete()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (t.firstRows == 0 && model.rowCount() > 0) t.firstRows = seconds(start);
        if (t.everyName == 0 && model.rowCount() == kEntries) t.everyName = seconds(start);
    }
    t.complete = seconds(start);
    if (model.rowCount() != kEntries) std::abort();
    return t;
}

struct DialogTimes {
    double everyName = 0, complete = 0;
};

// From the dialog's construction to every name in its list, and to every size and time,
// each time with the list painted.
DialogTimes dialogShown(const QByteArray& path, int entries) {
    const auto start = Clock::now();
    kiv::FileDialogRequest request;
    request.folder = path;
    request.filters = {{QStringLiteral("Textové súbory (*.txt)"), QStringLiteral("*.txt; *.doc")}};
    kiv::FileDialog dialog(nullptr, request);
    dialog.show();
    DialogTimes t;
    while (!dialog.model()->isComplete()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (t.everyName == 0 && dialog.model()->rowCount() == entries) {
            QCoreApplication::processEvents();
            t.everyName = seconds(start);
        }
    }
    QCoreApplication::processEvents();
    t.complete = seconds(start);
    if (t.everyName == 0) t.everyName = t.complete;
    return t;
}

void row(const char* what, double s, double baseline, const char* against) {
    if (baseline > 0) std::printf("%-34s %8.4f s   %6.2fx %s\n", what, s, s / baseline, against);
    else std::printf("%-34s %8.4f s\n", what, s);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::TApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string name = "filedialog_bench." + std::to_string(getpid());
    const bool share = argc == 3;
    const std::string madeIn = (share ? std::string(argv[2]) : dir.path().toStdString()) + "/" + name;
    const std::string path = (share ? std::string(argv[1]) : dir.path().toStdString()) + "/" + name;
    mkdir(madeIn.c_str(), 0755);
    makeFolder(madeIn);
    const QByteArray bytes = QByteArray::fromStdString(path);

    const double names = median([&] { return readdirOnly(path, false); });
    const double stats = median([&] { return readdirOnly(path, true); });
    const double ls = median([&] { return lsF(path); });
    const double made = median([&] { return entriesMade(bytes); });
    std::vector<ListTimes> lists;
    median([&] {
        lists.push_back(modelRead(bytes));
        return 0.0;
    });
    auto listMedian = [&](double ListTimes::*field) {
        std::vector<double> v;
        for (size_t i = 1; i < lists.size(); ++i) v.push_back(lists[i].*field);  // not the warm-up
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double first = listMedian(&ListTimes::firstRows);
    const double everyName = listMedian(&ListTimes::everyName);
    const double model = listMedian(&ListTimes::complete);
    const std::string emptyPath = dir.path().toStdString() + "/empty";
    mkdir(emptyPath.c_str(), 0755);
    std::printf("listing %s\n", path.c_str());
    const double emptyDialog = median([&] { return dialogShown(QByteArray::fromStdString(emptyPath), 0).complete; });
    std::vector<DialogTimes> dialogs;
    median([&] {
        dialogs.push_back(dialogShown(bytes, kEntries));
        return 0.0;
    });
    auto dialogMedian = [&](double DialogTimes::*field) {
        std::vector<double> v;
        for (size_t i = 1; i < dialogs.size(); ++i) v.push_back(dialogs[i].*field);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };

    std::printf("%d entries, medians of %d runs\n", kEntries, kRuns);
    row("readdir (names)", names, 0, "");
    row("readdir + lstat", stats, names, "of readdir");
    row("ls -f", ls, names, "of readdir");
    row("names and kinds made, no list", made, stats, "of readdir + lstat");
    row("list: first rows", first, ls, "of ls -f");
    row("list: every name in, sorted", everyName, ls, "of ls -f");
    row("list: with sizes and times", model, stats, "of readdir + lstat");
    row("Open dialog shown, empty folder", emptyDialog, 0, "");
    row("Open dialog: every name in", dialogMedian(&DialogTimes::everyName), ls, "of ls -f");
    row("Open dialog: sizes and times too", dialogMedian(&DialogTimes::complete), stats, "of readdir + lstat");
    // The entries are removed by bytes: QTemporaryDir cannot remove ISO 8859-2 names.
    dir.setAutoRemove(false);
    const bool removed = std::system(("rm -rf '" + madeIn + "' '" + dir.path().toStdString() + "'").c_str()) == 0;
    return removed ? 0 : 1;
}
