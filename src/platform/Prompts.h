#pragma once
// Every question, notice and file dialog the program shows goes through the current
// Prompts object, so that tests can answer them without a person.
#include <QString>
#include <QStringList>

class QWidget;

namespace kiv {

// Modal results as the program counts them.
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct FileFilter {
    QString description;
    QString patterns;  // "*.htm; *.html"
};

// Asks for a file name: the chosen path, or an empty string when the user cancels. The
// program installs its own dialogs (filedialog/), which list and keep names that are not
// UTF-8; a path keeps such bytes as U+DC00 + byte.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual QString openFileName(QWidget* parent, const QString& folder, const QList<FileFilter>& filters) = 0;
    virtual QString saveFileName(QWidget* parent, const QList<FileFilter>& filters, const QString& defaultSuffix) = 0;
};

class Prompts {
public:
    virtual ~Prompts() = default;

    // Question icon, Yes / No / Cancel. Returns mrYes, mrNo or mrCancel.
    virtual int confirm(QWidget* parent, const QString& caption, const QString& text) = 0;
    // No icon, one OK button, centred on the screen.
    virtual void notice(QWidget* parent, const QString& caption, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& caption, const QString& text) = 0;
    // Question icon with the given buttons ("&" marks an access key); Enter presses
    // defaultButton, Esc escapeButton. Returns the index of the button pressed.
    virtual int choose(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons,
                       int defaultButton, int escapeButton) = 0;
    virtual void error(QWidget* parent, const QString& caption, const QString& text, const QString& detail) = 0;
    // The chosen path, or an empty string when the user cancels.
    virtual QString openFileName(QWidget* parent, const QString& folder, const QList<FileFilter>& filters) = 0;
    virtual QString saveFileName(QWidget* parent, const QList<FileFilter>& filters, const QString& defaultSuffix) = 0;

    static Prompts& current();
    // The file dialogs the shown prompts use; nullptr: none (asking for a file name throws).
    static void installFileDialogs(FileDialogs* dialogs);
    // Replaces the current prompts (tests); nullptr restores the dialogs.
    static void install(Prompts* prompts);
};

}  // namespace kiv
