#pragma once
// Opens a link (mail, web, FTP or file) with the program the desktop associates with it.
// Tests install a recorder in place of the desktop.
#include <QString>

namespace kiv {

class Shell {
public:
    virtual ~Shell() = default;
    // Asks the desktop to open target; false when no program could be started for it
    // (the caller decides whether to say so). No command line is ever built.
    virtual bool open(const QString& target) = 0;

    static Shell& current();
    // Replaces the current shell (tests); nullptr restores the desktop.
    static void install(Shell* shell);
};

}  // namespace kiv
