#pragma once
// Puts the program's own file dialog behind Prompts' Open and Save as while it lives.
#include "platform/Prompts.h"

#include <functional>

namespace kiv {

class FileDialogPrompts : public FileDialogs {
public:
    // recentFiles gives the recent list whose folders the dialogs offer as places.
    explicit FileDialogPrompts(std::function<QStringList()> recentFiles);
    ~FileDialogPrompts() override;

    QString openFileName(QWidget* parent, const QString& folder, const QList<FileFilter>& filters) override;
    QString saveFileName(QWidget* parent, const QList<FileFilter>& filters, const QString& defaultSuffix) override;

private:
    std::function<QStringList()> m_recentFiles;
};

}  // namespace kiv
