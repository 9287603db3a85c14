#pragma once
// What the file dialog shows for a name's bytes. A name that is valid UTF-8 reads as
// UTF-8; any other name was written in the users' code page and reads as ISO 8859-2,
// byte by byte. Either way control characters and bidirectional marks are shown escaped,
// so that a name can neither hide nor reorder what stands beside it. Widget-free.
#include <QByteArray>
#include <QString>

namespace kiv {

bool IsUtf8Name(const QByteArray& name);
QString ShownName(const QByteArray& name);
// A path shown component by component, each by ShownName.
QString ShownPath(const QByteArray& path);

}  // namespace kiv
