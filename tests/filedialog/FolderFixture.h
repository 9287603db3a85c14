#pragma once
// A scratch folder whose entries are made by their bytes, and a wait for a model to read it.
#include "filedialog/FolderModel.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace kiv::test {

// QTemporaryDir cannot remove names that are not UTF-8: the folder goes by its bytes.
class ByteFolder {
public:
    ByteFolder() { m_dir.setAutoRemove(false); }
    ~ByteFolder() {
        ::nftw(path().constData(), [](const char* p, const struct stat*, int type, FTW*) {
            if (type == FTW_DNR) ::chmod(p, 0700);
            ::remove(p);
            return 0;
        }, 16, FTW_DEPTH | FTW_PHYS);
    }
    QByteArray path() const { return m_dir.path().toUtf8(); }
    QByteArray at(const QByteArray& name) const { return path() + '/' + name; }
    void file(const QByteArray& name, const std::string& bytes = "x") const {
        const int fd = ::open(at(name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << name.toStdString();
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    void folder(const QByteArray& name) const { ASSERT_EQ(::mkdir(at(name).constData(), 0755), 0); }
    void link(const QByteArray& name, const QByteArray& target) const {
        ASSERT_EQ(::symlink(target.constData(), at(name).constData()), 0);
    }

private:
    QTemporaryDir m_dir;
};

inline ::testing::AssertionResult readWhole(FolderModel& model, const QByteArray& folder) {
    model.setFolder(folder);
    if (QTest::qWaitFor([&] { return model.isComplete(); }, 10000)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the folder was not read within 10 s";
}

// The shown name of every row, in order.
inline QStringList shownNames(const FolderModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) out << model.entry(row).shown;
    return out;
}

}  // namespace kiv::test
