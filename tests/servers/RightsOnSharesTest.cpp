// Reading a file's rights on each share of tests/servers, as every Open does: attributes a
// file system keeps are read, and one that keeps none is not left failing afterwards
// (smbnetfs breaks its connection on a list of attributes and answers EIO for seconds).
#include "ServerRows.h"
#include "files/FileRights.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kiv {
namespace {

class RightsOnShare : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        m_row = test::findServerRow(GetParam());
        if (!m_row.mounted) GTEST_SKIP() << GetParam() << ": " << m_row.note;
        m_folder = m_row.mount + "/RightsOnShare." + GetParam() + "." + std::to_string(::getpid());
        ASSERT_EQ(::mkdir(m_folder.c_str(), 0755), 0) << std::strerror(errno);
    }

    test::ServerRow m_row;
    std::string m_folder;
};

TEST_P(RightsOnShare, AreReadWithoutLeavingTheShareFailing) {
    std::ofstream(m_folder + "/x.txt") << "text";
    const bool kept = ::setxattr((m_folder + "/x.txt").c_str(), "user.origin", "server", 6, 0) == 0;
    const int folder = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = ::openat(folder, "x.txt", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);

    const FileRights rights = FileRights::of(fd, "x.txt");
    if (kept) {
        EXPECT_EQ(rights.attributes, (decltype(rights.attributes){{"user.origin", "server"}})) << GetParam();
    }

    struct stat st {};
    EXPECT_EQ(::fstat(fd, &st), 0) << "the file: " << std::strerror(errno);
    errno = 0;
    EXPECT_LT(::openat(folder, "absent.txt", O_RDONLY | O_CLOEXEC), 0);
    EXPECT_EQ(errno, ENOENT) << "an absent name: " << std::strerror(errno);
    ::close(fd);
    ::close(folder);
}

INSTANTIATE_TEST_SUITE_P(Rows, RightsOnShare, ::testing::ValuesIn(test::serverRowNames()), test::rowTestName);

}  // namespace
}  // namespace kiv
