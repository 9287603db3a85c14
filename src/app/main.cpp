#include "editor/Main.h"
#include "filedialog/FileDialogPrompts.h"
#include "platform/Application.h"
#include "files/FileNames.h"
#include "base/Memory.h"
#include "platform/Resources.h"

#include <QIcon>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] =
    "Usage: kivedit [FILE]\n"
    "Edit an ISO 8859-2 text file through a Windows-1250 working copy beside it (FILE~).\n"
    "All arguments together name one file; a file named like an option is reachable as ./NAME.\n"
    "Qt's own options are taken from the environment only (QT_QPA_PLATFORM, QT_STYLE_OVERRIDE, ...).\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The language store is $KIVEDIT_STORE, or $XDG_DATA_HOME/kivedit/store.sqlite.\n";

// --help and --version alone on the command line answer without a window or a display.
bool answeredWithoutWindow(int argc, char** argv) {
    if (argc != 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("Editor 8859-2 (kivedit) %s\n", KIV_VERSION);
        return true;
    }
    return false;
}

// Every argument is part of the path. Qt would take its own options ("-reverse",
// "-style", ...) out of the command line first, so Qt sees the program name alone and
// gets its settings from the environment (QT_QPA_PLATFORM, QT_STYLE_OVERRIDE, ...).
QStringList pathArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << kiv::PathFromBytes(QByteArray(argv[i]));  // a name need not be UTF-8
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    if (answeredWithoutWindow(argc, argv)) return 0;
    // A write past the file-size limit must fail with an error, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    kiv::KeepLargeBlocksForReuse();
    const QStringList arguments = pathArguments(argc, argv);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    kiv::TApplication app(qtArgc, qtArgv);
    app.setTitle(QStringLiteral("Editor 8859-2"));
    kiv::InitResources();
    app.setWindowIcon(QIcon(QStringLiteral(":/pictures/KivEdit.png")));
    kiv::TMainForm form(arguments);
    kiv::FileDialogPrompts fileDialogs([&form] { return form.RecentFiles; });
    app.setHintDelay(500);
    form.show();
    return app.exec();
}
