// Names of files and link targets are chosen by whoever made them, another member of a
// shared folder among them. Every box that names one shows it as plain text: markup in a
// name is shown as typed, never rendered (a name cannot restyle the box or hide the line
// that says who owns a link), and characters that break or reorder a line, or hide in it,
// are shown escaped. The real boxes are shown and read.
#include "editor/Main.h"
#include "platform/Application.h"
#include "platform/Prompts.h"
#include "LeftCopy.h"
#include "ModalScript.h"
#include "TempDir.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace kiv {
namespace {

namespace fs = std::filesystem;

struct ShownBox {
    QString text;  // every label, one a line
    bool plain = true;
};

// The program's own boxes, each read and closed (its escape button) as it shows; the file
// dialogs answered from fileAnswers.
class RealBoxes : public Prompts {
public:
    RealBoxes() : m_real(Prompts::current()) { Prompts::install(this); }
    ~RealBoxes() override { Prompts::install(nullptr); }

    std::vector<ShownBox> shown;
    std::deque<QString> fileAnswers;

    int confirm(QWidget* parent, const QString& caption, const QString& text) override {
        readNextBox();
        return m_real.confirm(parent, caption, text);
    }
    void notice(QWidget* parent, const QString& caption, const QString& text) override {
        readNextBox();
        m_real.notice(parent, caption, text);
    }
    void warning(QWidget* parent, const QString& caption, const QString& text) override {
        readNextBox();
        m_real.warning(parent, caption, text);
    }
    int choose(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons,
               int defaultButton, int escapeButton) override {
        readNextBox();
        return m_real.choose(parent, caption, text, buttons, defaultButton, escapeButton);
    }
    void error(QWidget* parent, const QString& caption, const QString& text, const QString& detail) override {
        readNextBox();
        m_real.error(parent, caption, text, detail);
    }
    QString openFileName(QWidget*, const QString&, const QList<FileFilter>&) override { return nextFile(); }
    QString saveFileName(QWidget*, const QList<FileFilter>&, const QString&) override { return nextFile(); }

private:
    void readNextBox() {
        test::whenModal<QMessageBox>([this](QMessageBox& box) {
            ShownBox read;
            for (QLabel* label : box.findChildren<QLabel*>()) {
                if (label->text().isEmpty()) continue;
                read.text += label->text() + QLatin1Char('\n');
                read.plain = read.plain && label->textFormat() == Qt::PlainText;
            }
            shown.push_back(read);
            QAbstractButton* out = box.escapeButton() ? box.escapeButton() : box.buttons().value(0);
            if (out) out->click();
        });
    }
    QString nextFile() {
        if (fileAnswers.empty()) return {};
        QString next = fileAnswers.front();
        fileAnswers.pop_front();
        return next;
    }

    Prompts& m_real;
};

// Hostile names, each a valid file name, and link targets, which may hold slashes.
const std::vector<std::string> kNames = {
    "report<font color=red size=5>.txt",
    "<font size=6>The server moved this file \u2026 use Save As into <folder><font><!--",
    "line\u2028break.txt",
    "para\u2029graph.txt",
    "zero\u200Bwidth.txt",
    "report\u202Etxt.exe",
};
const std::vector<std::string> kTargets = {
    "report<font color=red size=5>.txt",
    "<font size=6>The server moved this file \u2026 use Save As into <folder></font><!--",
    "line\u2028break/para\u2029graph/zero\u200Bwidth\u202Etxt.exe",
};

// How a box shows text: the characters that break, reorder or hide in a line escaped.
QString visible(const std::string& text) {
    QString shown = QString::fromStdString(text);
    for (const char* code : {"2028", "2029", "200B", "202E"})
        shown.replace(QChar(QString::fromLatin1(code).toUShort(nullptr, 16)), QStringLiteral("<U+%1>").arg(code));
    return shown;
}

// Runs a command of the window; what it throws goes to the default error display.
void command(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        TApplication::instance()->showException(e);
    }
}

struct Scene {
    test::TempDir dir;
    RealBoxes boxes;
    TMainForm form;
    void load(const std::string& path) { command([&] { form.LoadFile(QString::fromStdString(path), true); }); }
    void type() { form.EditWnd->replaceSel("typed "); }
    void save() { command([&] { form.mfSaveClick(); }); }
    void saveAs(const std::string& path) {
        boxes.fileAnswers = {QString::fromStdString(path)};
        command([&] { form.mfSaveAsClick(); });
    }
};

struct BoxRow {
    const char* box;
    bool forLinks;  // the hostile text is a link's target; otherwise a file's or folder's name
    // Brings the box up in scene with hostile; returns a line the box must also show.
    std::function<QString(Scene&, const std::string& hostile)> show;
};

const BoxRow kBoxes[] = {
    {"LeftoverQuestion", false,
     [](Scene& s, const std::string& name) {
         const std::string source = s.dir.write(name, "text\n");
         test::leaveCopy(source, "unsaved\n");
         s.load(source);
         return QStringLiteral("Recover that text");
     }},
    {"SaveAsReplaceQuestion", false,
     [](Scene& s, const std::string& name) {
         s.type();
         s.saveAs(s.dir.write(name, "theirs\n"));
         return QStringLiteral("already exists. Replace it?");
     }},
    {"ReplacedSourceQuestion", false,
     [](Scene& s, const std::string& name) {
         const std::string source = s.dir.write(name, "text\n");
         s.load(source);
         s.type();
         fs::rename(source, source + ".aside");
         s.dir.write(name, "another file\n");
         s.save();
         return QStringLiteral("was replaced by another file");
     }},
    {"FolderMovedNotice", false,
     [](Scene& s, const std::string& name) {
         fs::create_directory(s.dir.path(name));
         s.load(s.dir.write(name + "/a.txt", "text\n"));
         s.type();
         fs::rename(s.dir.path(name), s.dir.path(name + "\u200B.old"));
         fs::create_directory(s.dir.path(name));
         s.save();
         return QStringLiteral("was renamed or replaced since the file was opened");
     }},
    {"RefusedFileError", false,
     [](Scene& s, const std::string& name) {
         ::mkfifo(s.dir.path(name).c_str(), 0600);
         s.load(s.dir.path(name));
         return QStringLiteral("is not a regular file");
     }},
    {"MissingFileError", false,
     [](Scene& s, const std::string& name) {
         s.load(s.dir.path(name));
         return QStringLiteral("File not found");
     }},
    {"SaveAsLinkQuestion", true,
     [](Scene& s, const std::string& target) {
         const std::string file = s.dir.path(target);
         fs::create_directories(fs::path(file).parent_path());
         s.dir.write(target, "theirs\n");
         fs::create_symlink(file, s.dir.path("link.txt"));
         s.type();
         s.saveAs(s.dir.path("link.txt"));
         return QStringLiteral("Replace the file it points to?");
     }},
    {"ReplacedByLinkQuestion", true,
     [](Scene& s, const std::string& target) {
         const std::string source = s.dir.write("notes.txt", "text\n");
         s.load(source);
         s.type();
         fs::rename(source, source + ".aside");
         fs::create_symlink(target, source);
         s.save();
         return QStringLiteral("the file it points to is not touched");
     }},
    // Another user's link in a folder that others can write, refused at Open: the line that
    // names its owner must show whatever the target says.
    {"AnothersLinkError", true,
     [](Scene& s, const std::string& target) {
         if (::geteuid() != 0) return QString();
         fs::create_directory(s.dir.path("team"));
         ::chmod(s.dir.path("team").c_str(), 0777);
         fs::create_symlink(target, s.dir.path("team/todo.txt"));
         ::lchown(s.dir.path("team/todo.txt").c_str(), 4102, 4102);
         s.load(s.dir.path("team/todo.txt"));
         return QStringLiteral("that belongs to user 4102, not to you");
     }},
};

class PlainTextBoxes : public ::testing::TestWithParam<BoxRow> {};

void PrintTo(const BoxRow& row, std::ostream* out) {
    *out << row.box;
}

TEST_P(PlainTextBoxes, ShowHostileNamesAsTheyAreWithUnseenCharactersEscaped) {
    const BoxRow& row = GetParam();
    for (const std::string& hostile : row.forLinks ? kTargets : kNames) {
        SCOPED_TRACE(hostile);
        Scene scene;
        const QString alsoShown = row.show(scene, hostile);
        if (alsoShown.isEmpty()) GTEST_SKIP() << "needs root to make another user's link";
        ASSERT_FALSE(scene.boxes.shown.empty()) << "no box came up";
        const ShownBox& box = scene.boxes.shown.front();
        EXPECT_TRUE(box.plain) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(visible(hostile))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(alsoShown)) << box.text.toStdString();
        for (char16_t unseen : {u'\u2028', u'\u2029', u'\u200B', u'\u202E'})
            EXPECT_FALSE(box.text.contains(QChar(unseen))) << box.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, PlainTextBoxes, ::testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.box); });

}  // namespace
}  // namespace kiv
