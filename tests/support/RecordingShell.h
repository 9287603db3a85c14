#pragma once
// A shell that records the links the program asks it to open, and opens nothing.
#include "platform/Shell.h"

#include <QStringList>

namespace kiv::test {

class RecordingShell : public Shell {
public:
    RecordingShell() { Shell::install(this); }
    ~RecordingShell() override { Shell::install(nullptr); }
    bool open(const QString& target) override {
        opened << target;
        return opens;
    }
    QStringList opened;
    bool opens = true;  // false: as on a desktop with no program for the link
};

}  // namespace kiv::test
