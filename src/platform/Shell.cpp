#include "platform/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace kiv {
namespace {

class DesktopShell : public Shell {
public:
    bool open(const QString& target) override {
        if (target.isEmpty()) return false;
        // A target without a scheme is a path, as a file manager would take it.
        QUrl url(target);
        if (url.scheme().isEmpty()) url = QUrl::fromLocalFile(target);
        return QDesktopServices::openUrl(url);
    }
};

Shell* g_installed = nullptr;

}  // namespace

Shell& Shell::current() {
    static DesktopShell desktop;
    return g_installed ? *g_installed : desktop;
}

void Shell::install(Shell* shell) {
    g_installed = shell;
}

}  // namespace kiv
