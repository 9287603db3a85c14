#pragma once
// A shell that records the links the program asks it to open, and opens nothing.
#include "platform/Shell.h"

#include <QStringList>

namespace kiv::test {

class RecordingShell : public Shell {
public:
    RecordingShell() { Shell::install(this); }
    ~RecordingShell() override { Shell::install(nullptr); }
    void open(const QString& target) override { opened << target; }
    QStringList opened;
};

}  // namespace kiv::test
