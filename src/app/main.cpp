#include "editor/Main.h"
#include "platform/Application.h"

#include <csignal>

int main(int argc, char** argv) {
    // A write past the file-size limit must fail with an error, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    kiv::TApplication app(argc, argv);
    app.setTitle(QStringLiteral("Editor 8859-2"));
    kiv::TMainForm form(app.arguments().mid(1));
    app.setHintDelay(500);
    form.show();
    return app.exec();
}
