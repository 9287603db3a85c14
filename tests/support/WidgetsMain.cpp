#include "platform/Application.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

namespace {

// The offscreen platform warns about window features it lacks; that is noise here.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.contains(QLatin1String("propagateSizeHints"))) return;
    if (type != QtDebugMsg) fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(quietHandler);
    std::signal(SIGXFSZ, SIG_IGN);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    // Windows that read the language store read a scratch store, never the user's own.
    QTemporaryDir storeDir;
    qputenv("KIVEDIT_STORE", storeDir.filePath(QStringLiteral("store.sqlite")).toUtf8());
    kiv::TApplication app(argc, argv);
    app.setTitle(QStringLiteral("Editor 8859-2"));
    return RUN_ALL_TESTS();
}
