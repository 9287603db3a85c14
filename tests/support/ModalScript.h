#pragma once
// Acts on the next modal dialog of type D once it shows, from inside its event loop.
// A dialog the script cannot find is closed, so that a failing test never hangs.
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace kiv::test {

template <typename D>
void whenModal(std::function<void(D&)> act, int tries = 200) {
    QTimer::singleShot(tries == 200 ? 0 : 10, [act, tries] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        // On a busy machine a dialog can show before it becomes the active window;
        // scripts that check focus need it active.
        if (dialog && dialog->isVisible() && !dialog->isActiveWindow() && tries > 0) {
            dialog->activateWindow();
            return whenModal<D>(act, tries - 1);
        }
        if (!dialog || !dialog->isVisible()) {
            if (tries > 0) return whenModal<D>(act, tries - 1);
            ADD_FAILURE() << "the expected dialog is not shown";
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) other->reject();
            return;
        }
        act(*dialog);
        if (dialog->isVisible() && QApplication::activeModalWidget() == dialog) {
            ADD_FAILURE() << "the script left the dialog open";
            dialog->reject();
        }
    });
}

}  // namespace kiv::test
