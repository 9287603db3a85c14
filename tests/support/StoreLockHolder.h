#pragma once
// Another program in the middle of a write to the language store: the sqlite3 shell
// holding the write lock until the holder goes.
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <string>

namespace kiv::test {

inline bool canHoldStoreLock() {
    return !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty();
}

class StoreLockHolder {
public:
    explicit StoreLockHolder(const std::string& store) {
        m_shell.start(QStringLiteral("sqlite3"), {QString::fromStdString(store)});
        m_shell.write("BEGIN IMMEDIATE;\nINSERT INTO vals(key, name, fold, type, data) VALUES(-1, 'x', 'x', 1, '');\n"
                      "SELECT 'locked';\n");
        while (!m_shell.readAllStandardOutput().contains("locked") && m_shell.waitForReadyRead(5000)) {
        }
    }
    ~StoreLockHolder() {
        m_shell.closeWriteChannel();
        m_shell.kill();
        m_shell.waitForFinished();
    }

private:
    QProcess m_shell;
};

}  // namespace kiv::test
