/*
 * Sounds the application beep, or calls the hook instead while one is set.
 */
#include "platform/Beep.h"

#include <QApplication>

namespace kiv {
namespace {

// Built on first use, so a caller during static initialisation finds it ready.
std::function<void()>& hook() {
    static std::function<void()> h;
    return h;
}

}  // namespace

void Beep() {
    if (hook())
        hook()();
    else
        QApplication::beep();
}

void SetBeepHook(std::function<void()> h) {
    hook() = std::move(h);
}

}  // namespace kiv
