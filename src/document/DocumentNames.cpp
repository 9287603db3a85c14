/*
 * Pure string work on names, with no look at the disk: splitting at the last "/", the "~" suffix,
 * the recent list and the joined arguments.
 */
#include "document/DocumentNames.h"

namespace kiv {

QString FolderPart(const QString& name) {
    // Without a "/" lastIndexOf gives -1, so this takes left(0), nothing, and FileNamePart takes
    // mid(0), the whole name.
    return name.left(name.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FileNamePart(const QString& name) {
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

QString MakeCaption(const QString& title, const QString& name) {
    return title + QLatin1String(" - ") + FileNamePart(name);
}

QString WorkingCopyName(const QString& source) {
    return source + QLatin1Char('~');
}

QString SourceOfWorkingCopy(const QString& workingCopy) {
    return workingCopy.endsWith(QLatin1Char('~')) ? workingCopy.chopped(1) : workingCopy;
}

void AddRecentName(QStringList& list, const QString& name) {
    // A name already listed keeps its place; it does not move to the head.
    if (list.contains(name, Qt::CaseSensitive)) return;
    list.prepend(name);
    while (list.size() > kMaxRecentFiles) list.removeAt(kMaxRecentFiles);
}

QString PathFromArguments(const QStringList& arguments) {
    QString joined;
    // "my" and "file.txt" become " my file.txt"; the trim below drops the first blank.
    for (const QString& a : arguments) joined += QLatin1Char(' ') + a;
    qsizetype begin = 0, end = joined.size();
    while (begin < end && joined[begin].unicode() <= ' ') ++begin;
    while (end > begin && joined[end - 1].unicode() <= ' ') --end;
    return joined.mid(begin, end - begin);
}

}  // namespace kiv
