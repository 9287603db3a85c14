/*
 * Checks the About box both at rest, as its layout and constructor leave it, and during a modal
 * run driven by simulated keys and clicks. Controls finds the widgets by object name, and RunModal
 * queues a test's steps before it enters the blocking exec. Tests that open mail or expect a
 * warning put a RecordingShell or ScriptedPrompts in place first and read what it recorded after
 * the run.
 */
#include "about/About.h"
#include "about/BitBtn.h"
#include "about/KivUrl.h"
#include "editor/Main.h"
#include "RecordingShell.h"
#include "ScriptedPrompts.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace kiv {
namespace {

// The box's controls by their names in the layout.
struct Controls {
    explicit Controls(QWidget& box) : box(box) {}
    template <typename T = QWidget>
    T* get(const char* name) const {
        T* w = box.findChild<T*>(QString::fromLatin1(name));
        // A misspelt or renamed control is reported by name here, so the failure points at the
        // layout and not just at the line that used it.
        if (!w) ADD_FAILURE() << "no control " << name;
        return w;
    }
    QWidget& box;
};

// Runs check on the About box once its modal run has started, then makes sure it ends.
int RunModal(TAboutBox& box, const std::function<void(TAboutBox&)>& check) {
    // Must be queued before exec, which blocks until the box closes; the timer then fires inside
    // the box's own event loop. Capturing by reference works because this function is still
    // waiting in exec at that time.
    QTimer::singleShot(0, &box, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        check(box);
        // Only a box that check left open is ended here, so a result check produced itself is
        // kept. An unexpected mrCancel therefore means that nothing in the test closed the box.
        if (box.isVisible()) box.done(mrCancel);
    });
    return box.exec();
}

TEST(AboutBox, HoldsItsControlsAndTexts) {
    TAboutBox box;
    Controls c(box);
    EXPECT_EQ(box.objectName(), QStringLiteral("AboutBox"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About KIV Editor"));
    // Equal limits mean that the user cannot resize the box.
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(box.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
    // This is the text before the box has been shown; the tests that run it expect "Version 3.01"
    // in the same label.
    EXPECT_EQ(c.get<QLabel>("VersionLabel")->text(), QStringLiteral("Version 3.0"));
    EXPECT_EQ(c.get<QLabel>("PhotoImage")->pixmap().size(), QSize(150, 175));
    EXPECT_EQ(c.get<QLabel>("IconImage")->pixmap().size(), QSize(32, 32));
    EXPECT_FALSE(c.get<QLabel>("PhotoImage")->hasScaledContents());

    EXPECT_EQ(c.get<TBitBtn>("OkButton")->text(), QStringLiteral("OK"));
    EXPECT_TRUE(c.get<TBitBtn>("OkButton")->isDefault());
    EXPECT_EQ(c.get<TBitBtn>("OkButton")->ModalResult, mrOk);
    EXPECT_EQ(c.get<TBitBtn>("OkButton")->property("helpContext").toInt(), 100);
    EXPECT_EQ(box.property("helpContext").toInt(), 0);

    EXPECT_EQ(c.get<TKivUrl>("EmailUrl")->Url, c.get<TKivUrl>("EmailUrl")->text());
    // The layout stores neither this nor the active colour, as the next test checks, so both
    // values must come from the code.
    EXPECT_EQ(c.get<TKivUrl>("EmailUrl")->Protocol, TKivUrl::ptMAIL);
    EXPECT_EQ(c.get<TKivUrl>("EmailUrl")->ActiveColor, clPurple);
    EXPECT_EQ(c.get<TKivUrl>("EmailUrl")->cursorNumber(), crHand);
}

TEST(AboutBox, LayoutStoresTheLinkAddressButNotTheDefaults) {
    QFile layout(QStringLiteral(KIV_SOURCE_DIR "/resources/ui/About.ui"));
    ASSERT_TRUE(layout.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(layout.readAll());
    const qsizetype start = xml.indexOf(QStringLiteral("name=\"EmailUrl\""));
    ASSERT_GE(start, 0);
    // Cuts out the link's part of the XML, from its name to the first closing widget tag after it,
    // so that properties of other widgets cannot affect the checks.
    const QString link = xml.mid(start, xml.indexOf(QStringLiteral("</widget>"), start) - start);
    EXPECT_TRUE(link.contains(QStringLiteral("<property name=\"Url\">")));
    EXPECT_FALSE(link.contains(QStringLiteral("Protocol")));
    EXPECT_FALSE(link.contains(QStringLiteral("ActiveColor")));
}

TEST(AboutBox, FontsArePixelSized) {
    TAboutBox box;
    box.ensurePolished();
    Controls c(box);
    // Qt settles style-dependent fonts when a widget is polished, normally on its first show. This
    // box is never shown, so each child is polished by hand before its font is read.
    for (QWidget* w : box.findChildren<QWidget*>()) w->ensurePolished();
    EXPECT_EQ(c.get<QLabel>("ProductName")->font().pixelSize(), 17);
    EXPECT_EQ(c.get<QLabel>("Copyright")->font().pixelSize(), 17);
    EXPECT_EQ(c.get<QLabel>("EMailLabel")->font().pixelSize(), 16);
    EXPECT_LE(c.get<TKivUrl>("EmailUrl")->font().pixelSize(), 16);  // smaller only to fit (below)
    EXPECT_TRUE(c.get<TKivUrl>("EmailUrl")->font().underline());
    EXPECT_EQ(c.get<TKivUrl>("EmailUrl")->fontColor(), clBlue);
    EXPECT_EQ(c.get<TBitBtn>("OkButton")->font().pixelSize(), 15);
    EXPECT_TRUE(c.get<TBitBtn>("OkButton")->font().bold());
}

TEST(AboutBox, EveryTextFitsInItsPlace) {
    TAboutBox box;
    Controls c(box);
    QWidget* panel = c.get("MainPanel");
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        label->ensurePolished();
        const std::string name = label->objectName().toStdString();
        EXPECT_TRUE(panel->contentsRect().contains(label->geometry()))
            << name << " " << label->geometry().x() << "," << label->geometry().y() << " " << label->width() << "x"
            << label->height() << " font " << label->font().pixelSize() << " " << label->font().pointSize();
        // A wrapped label may break its text over several rows, so the width of the whole text on
        // one row says nothing about whether it fits.
        if (!label->wordWrap()) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << name;
        }
    }
}

TEST(AboutBox, TheAddressEndsWhereTheBevelsDoInTheLargestSizeThatFits) {
    TAboutBox box;
    Controls c(box);
    auto* url = c.get<TKivUrl>("EmailUrl");
    const int right = c.get("CopyrBevel")->geometry().right();
    EXPECT_LE(url->geometry().right(), right);
    EXPECT_LE(url->fontMetrics().horizontalAdvance(url->text()), url->width());
    QFont larger = url->font();
    larger.setPixelSize(larger.pixelSize() + 1);
    // 16 pixels is the full size, so at that size there is no larger one to rule out.
    if (larger.pixelSize() <= 16) {
        // right is the last pixel inside, so a text fits while x plus its width is at most right +
        // 1. With x 100 and right 299, a width of 200 still fits and 201 does not.
        EXPECT_GT(url->x() + QFontMetrics(larger).horizontalAdvance(url->text()), right + 1);
    }
}

TEST(AboutBox, WithNoMailProgramTheClickSaysWhereToWrite) {
    test::RecordingShell shell;
    // Makes the attempt to open the mail program fail, so the click has to end in a warning that
    // holds the address.
    shell.opens = false;
    test::ScriptedPrompts prompts;
    TAboutBox box;
    RunModal(box, [](TAboutBox& b) {
        QTest::mouseClick(Controls(b).get<TKivUrl>("EmailUrl"), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        EXPECT_TRUE(b.isVisible());
    });
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings[0].contains(Controls(box).get<TKivUrl>("EmailUrl")->Url)) << prompts.warnings[0].toStdString();
}

TEST(AboutBox, ShowsVersionWithFocusOnOkAndEnterClosesWithOk) {
    TAboutBox box;
    int result = RunModal(box, [](TAboutBox& b) {
        Controls c(b);
        EXPECT_EQ(c.get<QLabel>("VersionLabel")->text(), QStringLiteral("Version 3.01"));
        EXPECT_EQ(QApplication::focusWidget(), c.get<TBitBtn>("OkButton"));
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QPoint offset = b.frameGeometry().center() - screen->availableGeometry().center();
            // Each centre is rounded to a whole pixel, so a centred box may still be off by a
            // pixel or so on each axis.
            EXPECT_LE(offset.manhattanLength(), 2);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(b.isVisible());
    });
    EXPECT_EQ(result, mrOk);
}

TEST(AboutBox, EscapeDoesNotCloseIt) {
    TAboutBox box;
    int result = RunModal(box, [](TAboutBox& b) {
        Controls c(b);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(b.isVisible());
        // Space on OK ends the run with mrOk; had Escape closed the box, the result below would
        // differ.
        QTest::keyClick(c.get<TBitBtn>("OkButton"), Qt::Key_Space);
    });
    EXPECT_EQ(result, mrOk);
}

TEST(AboutBox, TabReachesTheLinkWhereEnterOpensMailAndTheReaderHearsTheVersion) {
    test::RecordingShell shell;
    TAboutBox box;
    RunModal(box, [](TAboutBox& b) {
        Controls c(b);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&b)->text(QAccessible::Name),
                  QStringLiteral("About KIV Editor, Version 3.01"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* link = c.get<TKivUrl>("EmailUrl");
        // An ASSERT in here leaves only this lambda; RunModal still closes the box afterwards, so
        // a failure does not hang the run.
        ASSERT_EQ(QApplication::focusWidget(), link);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(link);
        EXPECT_EQ(iface->role(), QAccessible::Link);
        EXPECT_EQ(iface->text(QAccessible::Description), QStringLiteral("mailto:") + link->Url);
        const auto labels = iface->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first->text(QAccessible::Name).trimmed(), QStringLiteral("Email:"));
        QTest::keyClick(link, Qt::Key_Return);
        EXPECT_TRUE(b.isVisible());
        QTest::keyClick(link, Qt::Key_Tab);
        // One Tab led from OK to the link and the next leads back, so these two are the only
        // stops.
        EXPECT_EQ(QApplication::focusWidget(), c.get<TBitBtn>("OkButton"));
    });
    // Comparing the whole list also proves that Enter opened the address exactly once.
    EXPECT_EQ(shell.opened, QStringList{QStringLiteral("mailto:") + Controls(box).get<TKivUrl>("EmailUrl")->Url});
}

TEST(AboutBox, ClickOnTheAddressOpensMailAndKeepsTheBoxOpen) {
    test::RecordingShell shell;
    TAboutBox box;
    RunModal(box, [](TAboutBox& b) {
        Controls c(b);
        QTest::mouseClick(c.get<TKivUrl>("EmailUrl"), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        EXPECT_TRUE(b.isVisible());
        // The link can take the focus by Tab, but a click must leave it on OK, so that Enter still
        // closes the box.
        EXPECT_EQ(QApplication::focusWidget(), c.get<TBitBtn>("OkButton"));
    });
    EXPECT_EQ(shell.opened, QStringList{QStringLiteral("mailto:") + Controls(box).get<TKivUrl>("EmailUrl")->Url});
}

TEST(AboutBox, AboutCommandShowsAndDestroysTheBox) {
    test::ScriptedPrompts prompts;
    TMainForm form;
    // A QPointer turns null when its object is destroyed, which lets the test see the end of a box
    // that the command itself owns.
    QPointer<TAboutBox> seen;
    // Queued ahead of the command, which does not return until the box is closed; the click on OK
    // in here is what lets it go on.
    QTimer::singleShot(0, &form, [&] {
        seen = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(seen);
        Controls c(*seen);
        EXPECT_EQ(seen->parentWidget(), &form);
        EXPECT_EQ(c.get<QLabel>("VersionLabel")->text(), QStringLiteral("Version 3.01"));
        c.get<TBitBtn>("OkButton")->click();
    });
    form.mhAboutClick();
    // The check that seen was set, made while the box was up, keeps this from passing merely
    // because no box ever appeared.
    EXPECT_TRUE(seen.isNull());
}

}  // namespace
}  // namespace kiv
