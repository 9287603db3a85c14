/*
 * Shows modal message boxes and turns the pressed button into the result codes or indices that
 * callers expect. Callers get here through Prompts::current(), which hands out an installed
 * replacement or, without one, the built-in dialogs. File names come from a separate FileDialogs
 * object, which must be installed before the built-in dialogs are asked for one.
 */
#include "platform/Prompts.h"

#include "platform/DialogFrame.h"
#include "platform/CentreOnScreen.h"

#include <QMessageBox>
#include <QPushButton>

#include <stdexcept>

namespace kiv {
namespace {

// The box is not shown yet, so it is first given the size its text needs; centring depends on that
// size.
void centreOnScreen(QWidget* box) {
    box->adjustSize();
    CentreOnScreen(box);
}

class DialogPrompts : public Prompts {
public:
    int confirm(QWidget* parent, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                        parent);
        UseDialogFrame(&box);
        switch (box.exec()) {
        case QMessageBox::Yes:
            return mrYes;
        case QMessageBox::No:
            return mrNo;
        // Closing the box with Escape ends here too, since Escape presses Cancel.
        default:
            return mrCancel;
        }
    }

    void notice(QWidget* parent, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
        UseDialogFrame(&box);
        centreOnScreen(&box);
        box.exec();
    }

    void warning(QWidget* parent, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
        UseDialogFrame(&box);
        box.exec();
    }

    int choose(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons,
               int defaultButton, int escapeButton) override {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
        box.setTextFormat(Qt::PlainText);  // names that other people choose: never markup
        // Keeps the buttons in the caller's order, whatever order the box lays them out in, so
        // that a position in this list is the index to return.
        QList<QAbstractButton*> made;
        for (const QString& label : buttons) made << box.addButton(label, QMessageBox::AcceptRole);
        if (made.isEmpty()) return -1;
        // value() gives a null pointer for an index outside the list, where operator[] would be
        // out of bounds.
        box.setDefaultButton(qobject_cast<QPushButton*>(made.value(defaultButton)));
        box.setEscapeButton(made.value(escapeButton));
        box.exec();
        const int chosen = made.indexOf(box.clickedButton());
        // A box closed without one of these buttons counts as escaped: with three buttons and
        // escapeButton 2, indexOf() gives -1 and the caller gets 2.
        return chosen < 0 ? escapeButton : chosen;
    }

    void error(QWidget* parent, const QString& caption, const QString& text, const QString& detail) override {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
        if (!detail.isEmpty()) box.setInformativeText(detail);
        UseDialogFrame(&box);
        box.exec();
    }

    QString openFileName(QWidget* parent, const QString& folder, const QList<FileFilter>& filters) override {
        return fileDialogs().openFileName(parent, folder, filters);
    }

    QString saveFileName(QWidget* parent, const QList<FileFilter>& filters, const QString& defaultSuffix) override {
        return fileDialogs().saveFileName(parent, filters, defaultSuffix);
    }

private:
    static FileDialogs& fileDialogs();
};

// Neither object is owned here: whoever installs one keeps it alive until it is replaced or
// nullptr is installed.
Prompts* g_installed = nullptr;
FileDialogs* g_fileDialogs = nullptr;

FileDialogs& DialogPrompts::fileDialogs() {
    if (!g_fileDialogs) throw std::logic_error("no file dialog is installed");
    return *g_fileDialogs;
}

}  // namespace

Prompts& Prompts::current() {
    static DialogPrompts dialogs;
    return g_installed ? *g_installed : dialogs;
}

void Prompts::install(Prompts* prompts) {
    g_installed = prompts;
}

void Prompts::installFileDialogs(FileDialogs* dialogs) {
    g_fileDialogs = dialogs;
}

}  // namespace kiv
