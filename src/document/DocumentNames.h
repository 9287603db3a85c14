#pragma once
// Rules for the names the main window shows and remembers. Widget-free.
#include <QString>
#include <QStringList>

namespace kiv {

constexpr int kMaxRecentFiles = 9;

// Everything up to and including the last "/"; empty when there is none.
QString FolderPart(const QString& name);
// Everything after the last "/".
QString FileNamePart(const QString& name);
// "<title> - <file-name part of name>".
QString MakeCaption(const QString& title, const QString& name);
// The working copy beside a source: the whole path with "~" appended.
QString WorkingCopyName(const QString& source);
// The source a working copy stands for: the name without its one trailing "~".
QString SourceOfWorkingCopy(const QString& workingCopy);
// Puts name at the head unless the list holds it already (exact comparison);
// keeps at most kMaxRecentFiles entries.
void AddRecentName(QStringList& list, const QString& name);
// All arguments (not the program name), each preceded by one blank, then leading and
// trailing blanks and control characters removed.
QString PathFromArguments(const QStringList& arguments);

}  // namespace kiv
