// A keystroke (a letter typed and taken back, each with its repaint) at the start, the
// middle and the end of a 50 MB file: the edit control, which carries the accessible
// text, against a plain QScintilla control in the same run (UTF-8, no modification
// events, seen by assistive technology as a widget without text). bench/accessibility.sh
// runs it once with no assistive technology and once with one listening on the bus.
#include "codepage/Cp1250.h"
#include "editcontrol/EditControl.h"

#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string makeText(size_t size) {
    std::mt19937 random(42);
    const std::string letters = "abcdefghijklmnoprstuvyz \x8A\x8D\x8E\x9A\x9D\x9E\xE1\xE9\xED\xF3\xFA";
    std::string text;
    text.reserve(size + 100);
    while (text.size() < size) {
        const size_t line = 60 + random() % 20;
        for (size_t i = 0; i < line; ++i) text += letters[random() % letters.size()];
        text += "\r\n";
    }
    text.resize(size);
    return text;
}

void key(QWidget* target, int code, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// Median milliseconds of one keystroke with its repaint and the events it causes.
double keystroke(QWidget* control, QWidget* viewport) {
    std::vector<double> times;
    for (int i = 0; i < 40; ++i) {
        const auto start = Clock::now();
        key(control, i % 2 ? Qt::Key_Backspace : Qt::Key_A, i % 2 ? QString() : QStringLiteral("a"));
        viewport->repaint();
        QApplication::processEvents();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string path = std::string(folder) + "/kivedit-bench-keys-50M.txt";
    const std::string text = makeText(50u << 20);
    std::ofstream(path, std::ios::binary) << text;

    kiv::EditControl edit;
    edit.resize(700, 440);
    edit.show();
    {
        kiv::TextLoad load(edit, static_cast<int64_t>(3 * text.size()));
        load.add(text.data(), text.size());
        load.commit();
    }

    QsciScintilla plain;
    plain.setUtf8(true);
    plain.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0L);
    plain.resize(700, 440);
    plain.show();
    const std::string utf8 = kiv::cp1250::toUtf8(text);
    plain.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.data());
    QApplication::processEvents();

    std::printf("assistive technology active: %s\n", QAccessible::isActive() ? "yes" : "no");
    std::printf("%-8s %12s %12s %8s\n", "caret", "edit (ms)", "plain (ms)", "ratio");
    const long bytes = plain.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const struct {
        const char* name;
        double fraction;
    } places[] = {{"start", 0.0}, {"middle", 0.5}, {"end", 1.0}};
    for (const auto& place : places) {
        const auto character = static_cast<int32_t>(text.size() * place.fraction);
        edit.setFocus();
        edit.setAnchorAndCaret(character, character);
        const double editMs = keystroke(edit.focusProxy(), edit.viewport());
        const long byte = plain.SendScintilla(QsciScintillaBase::SCI_POSITIONBEFORE,
                                              static_cast<unsigned long>(bytes * place.fraction + 1));
        plain.setFocus();
        plain.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(byte));
        const double plainMs = keystroke(&plain, plain.viewport());
        std::printf("%-8s %12.2f %12.2f %7.2fx\n", place.name, editMs, plainMs, editMs / plainMs);
    }
    std::remove(path.c_str());
    return 0;
}
