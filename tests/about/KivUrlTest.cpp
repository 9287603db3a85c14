/*
 * Drives a TKivUrl label the way a mouse, the keyboard, calling code, a form layout and a screen
 * reader would. A RecordingShell gathers the targets the label opens, and most checks compare that
 * list, or its size, with what the action should have caused. The Pressed fixture adds a log of
 * the label's handlers, so its tests can also check their order and the colour shown during a
 * click. The remaining tests look at the state of the label itself: its first look, its colours,
 * its cursor and its properties.
 */
#include "about/KivUrl.h"
#include "RecordingShell.h"
#include "ScriptedPrompts.h"
#include "platform/Application.h"
#include "base/Errors.h"

#include <QAccessible>
#include <QMetaProperty>
#include <QTest>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::RecordingShell;

// The url is what the label is given and the target what the shell must receive. The name becomes
// part of the test's name, so it must be unique and hold only letters, digits or underscores.
struct PrefixCase {
    const char* name;
    TKivUrl::TProtocol protocol;
    const char* url;
    const char* target;
};

class KivUrlPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(KivUrlPrefix, ClickOpensThePrefixedTarget) {
    RecordingShell shell;
    TKivUrl label;
    label.Protocol = GetParam().protocol;
    label.Url = QString::fromUtf8(GetParam().url);
    label.Click();
    // Comparing the whole list also proves that one click opens exactly one target.
    EXPECT_EQ(shell.opened, QStringList{QString::fromUtf8(GetParam().target)});
}

INSTANTIATE_TEST_SUITE_P(
    Table, KivUrlPrefix,
    ::testing::Values(
        PrefixCase{"MailWithoutScheme", TKivUrl::ptMAIL, "ann@example.com", "mailto:ann@example.com"},
        PrefixCase{"MailAlreadyPrefixed", TKivUrl::ptMAIL, "mailto:ann@example.com", "mailto:ann@example.com"},
        PrefixCase{"WebAlreadyPrefixed", TKivUrl::ptWWW, "http://example.com/a", "http://example.com/a"},
        PrefixCase{"WebBare", TKivUrl::ptWWW, "example.com", "http://example.com"},
        PrefixCase{"FtpBare", TKivUrl::ptFTP, "ftp.example.com/pub", "ftp://ftp.example.com/pub"},
        PrefixCase{"FileBare", TKivUrl::ptFILE, "/tmp/a.txt", "file:/tmp/a.txt"},
        PrefixCase{"PrefixInOtherCase", TKivUrl::ptWWW, "HTTP://example.com", "http://HTTP://example.com"},
        PrefixCase{"PrefixFurtherIn", TKivUrl::ptMAIL, " mailto:ann@example.com", "mailto: mailto:ann@example.com"},
        PrefixCase{"NoneKeepsUrl", TKivUrl::ptNONE, "/home/ann/notes.txt", "/home/ann/notes.txt"},
        PrefixCase{"EmptyUnderMail", TKivUrl::ptMAIL, "", "mailto:"},
        PrefixCase{"EmptyUnderNone", TKivUrl::ptNONE, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KivUrl, ConstructionGivesTheLinkLook) {
    TKivUrl label;
    EXPECT_EQ(label.Protocol, TKivUrl::ptMAIL);
    // 8388736 is 0x800080, red 128 and blue 128, the same value as clPurple.
    EXPECT_EQ(label.ActiveColor, 8388736);
    EXPECT_EQ(label.Url, TKivUrl::DefaultAddress);
    EXPECT_EQ(label.text(), label.Url);
    EXPECT_EQ(label.font().pointSize(), 12);
    EXPECT_TRUE(label.font().underline());
    EXPECT_FALSE(label.font().bold());
    EXPECT_EQ(label.fontColor(), clBlue);
    // Checks that the colour reaches the palette the text is drawn with, not just the property.
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

TEST(KivUrl, EnterOrSpaceOnTheFocusedLinkOpensItAsAClickDoes) {
    RecordingShell shell;
    TKivUrl label;
    EXPECT_EQ(label.focusPolicy(), Qt::TabFocus);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(&label, key);
    QTest::keyClick(&label, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(&label, Qt::Key_A);
    // One opening for each of the three plain keys; Shift+Return and the letter A add none.
    EXPECT_EQ(shell.opened.size(), 3);
    label.setEnabled(false);
    QTest::keyClick(&label, Qt::Key_Return);
    EXPECT_EQ(shell.opened.size(), 3);
}

TEST(KivUrl, ColoursKeepRedInTheLowByte) {
    EXPECT_EQ(ToQColor(clPurple), QColor(128, 0, 128));
    // Low byte 0xFF is red 255, the middle byte 0x80 is green 128 and the high byte is blue 0.
    EXPECT_EQ(ToQColor(0x0080FF), QColor(255, 128, 0));
    EXPECT_EQ(FromQColor(QColor(255, 128, 0)), 0x0080FF);
    // Three different bytes, so a swap of any two on one of the ways would show.
    EXPECT_EQ(FromQColor(ToQColor(0x123456)), 0x123456);
}

TEST(KivUrl, LabelsShareTheHandCursorNumberFive) {
    TApplication* app = TApplication::instance();
    // An I-beam is put in the slot first, so the bitmap cursor found there later must come from
    // constructing a label.
    app->setScreenCursor(crHand, QCursor(Qt::IBeamCursor));
    TKivUrl first;
    ASSERT_TRUE(app->hasScreenCursor(crHand));
    QCursor hand = app->screenCursor(crHand);
    EXPECT_EQ(hand.shape(), Qt::BitmapCursor);
    EXPECT_EQ(hand.hotSpot(), QPoint(5, 0));
    EXPECT_EQ(hand.bitmap().size(), QSize(32, 32));
    // The fingertip is black and opaque; the lower-right part of the cell is empty.
    QImage black = hand.bitmap().toImage().convertToFormat(QImage::Format_RGB32);
    // A set bit of a QBitmap becomes black in the image. Gray 0 therefore means a set bit in both
    // pictures, and a nonzero gray in the mask means a transparent pixel.
    QImage mask = hand.mask().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(qGray(black.pixel(5, 0)), 0);
    EXPECT_EQ(qGray(mask.pixel(5, 0)), 0);
    EXPECT_NE(qGray(mask.pixel(31, 31)), 0);

    TKivUrl second;
    EXPECT_EQ(first.cursorNumber(), crHand);
    EXPECT_EQ(second.cursorNumber(), crHand);
    EXPECT_EQ(second.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(second.cursor().hotSpot(), QPoint(5, 0));
}

TEST(KivUrl, SettingPropertiesHasNoSideEffect) {
    TKivUrl label;
    label.setProperty("Url", QStringLiteral("http://example.org"));
    label.setProperty("ActiveColor", 0x00FF00);
    EXPECT_EQ(label.Url, QStringLiteral("http://example.org"));
    // The caption and the address are separate after construction: a new Url does not change the
    // text, nor does a new ActiveColor recolour a label that is not pressed.
    EXPECT_EQ(label.text(), TKivUrl::DefaultAddress);
    EXPECT_EQ(label.fontColor(), clBlue);
}

TEST(KivUrl, LayoutsStoreUrlAlwaysAndTheOthersOnlyWhenChanged) {
    const QMetaObject& meta = TKivUrl::staticMetaObject;
    for (const char* name : {"Protocol", "Url", "ActiveColor"}) {
        // An unknown name gives index -1 and an invalid property, which the assertion below
        // catches before the flags are read.
        QMetaProperty p = meta.property(meta.indexOfProperty(name));
        ASSERT_TRUE(p.isValid()) << name;
        EXPECT_TRUE(p.isDesignable() && p.isStored() && p.isWritable()) << name;
    }
    // Url has no reset function, so unlike the two properties reset below it has no default to
    // return to.
    EXPECT_FALSE(meta.property(meta.indexOfProperty("Url")).isResettable());
    TKivUrl label;
    label.setProperty("Protocol", TKivUrl::ptFTP);
    label.setProperty("ActiveColor", 0x00FF00);
    EXPECT_EQ(label.Protocol, TKivUrl::ptFTP);
    // 9 is not a protocol, and the attempt must leave the earlier ptFTP in place.
    label.setProperty("Protocol", 9);
    EXPECT_EQ(label.Protocol, TKivUrl::ptFTP);
    meta.property(meta.indexOfProperty("Protocol")).reset(&label);
    meta.property(meta.indexOfProperty("ActiveColor")).reset(&label);
    EXPECT_EQ(label.Protocol, TKivUrl::ptMAIL);
    EXPECT_EQ(label.ActiveColor, clPurple);
    EXPECT_EQ(sizeof(TKivUrl::TProtocol), 1u);
}

// The handlers capture this and write into the fixture's own lists. The active colour differs from
// the label's usual blue, so a press can be seen, and the 200 by 20 size puts (5, 5) inside the
// label and (500, 5) outside it.
struct Pressed : ::testing::Test {
    RecordingShell shell;
    TKivUrl label;
    QStringList events;
    QList<TColor> colourAtClick;
    void SetUp() override {
        label.resize(200, 20);
        label.ActiveColor = 0x00FF00;
        label.OnClick = [this] {
            events << "click";
            // Sampled inside the handler, because the colour is already restored by the time the
            // release returns.
            colourAtClick << label.fontColor();
        };
        label.OnMouseDown = [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { events << "down"; };
        label.OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { events << "up"; };
    }
};

TEST_F(Pressed, LeftClickOpensWhileActiveThenRestoresTheColour) {
    // A colour other than the default: going back to a fixed blue instead of the colour before the
    // press would fail here.
    label.setFontColor(0x123456);
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(label.fontColor(), 0x00FF00);
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The release causes both of the last two events, and the click must come before the mouse-up
    // handler.
    EXPECT_EQ(events, (QStringList{"down", "click", "up"}));
    EXPECT_EQ(colourAtClick, QList<TColor>{0x00FF00});
    EXPECT_EQ(label.fontColor(), 0x123456);
    EXPECT_EQ(shell.opened.size(), 1);
}

TEST_F(Pressed, ReleaseOutsideRestoresAndOpensNothing) {
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Beyond the label's width of 200, so the release ends the press without a click.
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(500, 5));
    EXPECT_EQ(events, (QStringList{"down", "up"}));
    EXPECT_EQ(label.fontColor(), clBlue);
    EXPECT_TRUE(shell.opened.isEmpty());
}

TEST_F(Pressed, RightAndMiddleButtonsDoNothing) {
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(&label, button, Qt::NoModifier, QPoint(5, 5));
        EXPECT_EQ(label.fontColor(), clBlue);
        QTest::mouseRelease(&label, button, Qt::NoModifier, QPoint(5, 5));
    }
    // These buttons do not even reach the down and up handlers.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(shell.opened.isEmpty());
}

TEST_F(Pressed, DisabledLabelIgnoresClicksFromMouseAndCode) {
    label.setEnabled(false);
    // Code calling Click() is held to the same rule as the mouse: no handler, no link.
    label.Click();
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_EQ(label.fontColor(), clBlue);
}

TEST_F(Pressed, FailingClickHandlerStopsTheLinkButNotTheRelease) {
    test::ScriptedPrompts prompts;
    // Replaces the fixture's logging handler, so "click" cannot appear among the events below.
    label.OnClick = [] { throw Exception("handler failed"); };
    // Called from code, the exception reaches the caller and is not shown as a prompt; only the
    // mouse click below adds the single recorded error.
    EXPECT_THROW(label.Click(), Exception);
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_EQ(prompts.errors, QStringList{"handler failed"});
    EXPECT_EQ(label.fontColor(), clBlue);
    // The release finishes despite the exception: the colour is back and the mouse-up handler
    // still ran.
    EXPECT_EQ(events, (QStringList{"down", "up"}));
}

TEST(KivUrl, ScreenReadersHearALinkWithItsAddressAndCanOpenIt) {
    RecordingShell shell;
    TKivUrl label;
    // The caption differs from the address, so the accessible name and description cannot be
    // mistaken for each other.
    label.setText(QStringLiteral("Write to us"));
    label.Url = QStringLiteral("ann@example.com");
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), QStringLiteral("Write to us"));
    // The description gives the target with its prefix, as the shell would receive it, not the raw
    // Url.
    EXPECT_EQ(link->text(QAccessible::Description), QStringLiteral("mailto:ann@example.com"));
    ASSERT_NE(link->actionInterface(), nullptr);
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(shell.opened, QStringList{QStringLiteral("mailto:ann@example.com")});
}

}  // namespace
}  // namespace kiv
