#pragma once
// The program's own Open and Save as dialog. It lists a folder by the bytes of its names
// (FolderModel), so that a name that is not UTF-8 is listed and chosen exactly, and
// returns the chosen name's bytes with the folder it was chosen in.
#include "platform/Prompts.h"

#include <QByteArray>
#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class FileDialog;
}

namespace kiv {

class FolderModel;

struct FileDialogRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QByteArray folder;             // where it starts; empty: the folder of the last choice
    QList<FileFilter> filters;     // the first is chosen
    QString defaultSuffix;         // Save: added to a new name that has no extension
    QStringList recentFiles;       // their folders are offered as places
};

struct FileChoice {
    QByteArray folder;
    QByteArray name;
    QByteArray path() const;
};

class FileDialog : public QDialog {
    Q_OBJECT
public:
    FileDialog(QWidget* parent, const FileDialogRequest& request);
    ~FileDialog() override;

    // Set once the dialog is accepted.
    std::optional<FileChoice> choice() const { return m_choice; }
    QByteArray folder() const;
    void goTo(const QByteArray& folder);
    FolderModel* model() const { return m_model; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpList();
    void setUpPlaces(const QStringList& recentFiles);
    void setUpFilters(const QList<FileFilter>& filters);
    void setUpKeys();
    void nameAccessibly();
    void folderRead();
    void rowsArrived();
    void currentChanged(const QModelIndex& current);
    void activated(const QModelIndex& index);
    void pathEntered();
    void tryAccept();
    void chooseName(const QByteArray& folder, QByteArray name);
    void say(const QString& text);
    QByteArray typedName() const;

    std::unique_ptr<Ui::FileDialog> m_ui;
    FileDialogRequest::Mode m_mode;
    QString m_defaultSuffix;
    FolderModel* m_model;
    QByteArray m_current;        // bytes of the entry last made current in the list
    QString m_currentShown;      // what the name field was given for it
    int m_scrolled = 0;          // the list's scroll bar before more rows came
    std::optional<FileChoice> m_choice;
};

}  // namespace kiv
