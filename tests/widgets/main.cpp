/*
 * Runs the widget tests under one application object, offscreen unless the environment names
 * another Qt platform.
 */
#include "platform/Application.h"

#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv) {
    // Writing past the file size limit then fails with an error instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    kiv::TApplication app(argc, argv);
    app.setTitle(QStringLiteral("Editor 8859-2"));
    return RUN_ALL_TESTS();
}
