// The file dialog's reading of a folder on each share of tests/servers: a name the server
// holds in ISO 8859-2 and its UTF-8 look-alike are both listed, and each opens by the bytes
// the dialog keeps for it. A share that cannot hold a name that is not UTF-8 (vfat, exFAT)
// lists the one it holds; one that takes neither is skipped.
#include "ServerRows.h"
#include "filedialog/FolderReading.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

namespace kiv {
namespace {

const std::string kIsoName = "\xAEiados\xBB.txt";              // Žiadosť.txt, ISO 8859-2
const std::string kUtf8Name = "\xC5\xBDiados\xC5\xA5.txt";      // the same in UTF-8

class DialogOnShare : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        m_row = test::findServerRow(GetParam());
        if (!m_row.mounted) GTEST_SKIP() << GetParam() << ": " << m_row.note;
        m_case = "DialogOnShare." + GetParam() + "." + std::to_string(::getpid());
        ::mkdir(atHome("").c_str(), 0755);
        if (!m_row.server.empty()) {
            struct stat top {};
            ASSERT_EQ(::stat(m_row.server.c_str(), &top), 0);
            ASSERT_EQ(::chown(atHome("").c_str(), top.st_uid, top.st_gid), 0);
        }
    }

    // The folder where the file really is: the server's own, or the image itself.
    std::string atHome(const std::string& name) const {
        return (m_row.server.empty() ? m_row.mount : m_row.server) + "/" + m_case + "/" + name;
    }
    std::string onMount(const std::string& name) const { return m_row.mount + "/" + m_case + "/" + name; }

    // Writes the file as an old system on the server would; false when the file system
    // takes no such name.
    bool put(const std::string& name, const std::string& text) const {
        const int fd = ::open(atHome(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return written;
    }

    test::ServerRow m_row;
    std::string m_case;
};

TEST_P(DialogOnShare, EveryNameListedOpensByItsBytes) {
    std::set<std::string> written;
    if (put(kIsoName, "iso")) written.insert("iso");
    if (put(kUtf8Name, "utf8")) written.insert("utf8");
    if (written.empty()) GTEST_SKIP() << GetParam() << " takes neither name (its character set)";
    ::sync();

    std::vector<FolderEntry> listed;
    size_t details = 0;
    ReadFolder(
        QByteArray::fromStdString(onMount("")),
        [&](std::vector<FolderEntry>&& batch) {
            for (FolderEntry& e : batch) listed.push_back(std::move(e));
            return true;
        },
        [&](std::vector<EntryDetails>&& batch) {
            details += batch.size();
            return true;
        });
    // Samba shows no name that is not valid in its character set (the ISO 8859-2 one): what a
    // share lists, it must open; it need not list what it cannot carry.
    ASSERT_GE(listed.size(), 1u);
    ASSERT_LE(listed.size(), written.size());
    std::set<std::string> opened;
    for (const FolderEntry& e : listed) {
        std::ifstream in(onMount(e.name.toStdString()), std::ios::binary);
        EXPECT_TRUE(in.good()) << e.shown.toStdString() << " does not open by the bytes listed";
        opened.insert(std::string(std::istreambuf_iterator<char>(in), {}));
        EXPECT_EQ(e.kind, EntryKind::File);
    }
    for (const std::string& text : opened) EXPECT_EQ(written.count(text), 1u) << text;
    if (m_row.name.find("smb") == std::string::npos) EXPECT_EQ(opened, written);
    // Sizes and times came with the names (a file system that gives no type) or after them.
    const size_t detailedAtOnce =
        static_cast<size_t>(std::count_if(listed.begin(), listed.end(), [](const FolderEntry& e) { return e.detailed; }));
    EXPECT_EQ(detailedAtOnce + details, listed.size()) << "sizes and times of every entry";
    const bool keptAsBytes =
        std::any_of(listed.begin(), listed.end(), [](const FolderEntry& e) { return e.name.toStdString() == kIsoName; });
    RecordProperty("iso_name_as_bytes", keptAsBytes ? "yes" : "no");
}

INSTANTIATE_TEST_SUITE_P(Rows, DialogOnShare, ::testing::ValuesIn(test::serverRowNames()), test::rowTestName);

}  // namespace
}  // namespace kiv
