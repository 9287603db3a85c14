/*
 * Stands in for the program's dialogs during a test. The constructor installs the object as the
 * current Prompts, and a test fills the answer queues before it triggers the action. Each question
 * is recorded and then takes the front answer of its queue; an empty queue throws
 * std::logic_error, so an unplanned question surfaces instead of waiting for a user. Notices,
 * warnings and errors need no answer and are only recorded.
 */
#pragma once
// Prompts that a test answers in advance and that record what the program asked.
#include "platform/Prompts.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <stdexcept>

namespace kiv::test {

class ScriptedPrompts : public Prompts {
public:
    ScriptedPrompts() { Prompts::install(this); }
    // Leaves no Prompts installed and does not bring back an earlier one, so two of these should
    // not overlap in one test.
    ~ScriptedPrompts() override { Prompts::install(nullptr); }

    std::deque<int> confirmAnswers;
    std::deque<int> choiceAnswers;  // the index of the button to press
    std::deque<QString> fileAnswers;  // an empty string cancels the dialog
    QStringList confirmations, notices, warnings, errors, choices;
    QString lastOpenFolder;
    QString lastSaveSuffix;
    QList<FileFilter> lastFilters;
    QWidget* lastNoticeParent = nullptr;
    // Runs while a notice is "on screen", as a real box would take the focus.
    std::function<void()> duringNotice;

    int confirm(QWidget*, const QString&, const QString& text) override {
        // Recorded before the queue is checked, so the list also holds the question that throws.
        confirmations << text;
        if (confirmAnswers.empty()) throw std::logic_error("unexpected confirmation: " + text.toStdString());
        int answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }
    int choose(QWidget*, const QString&, const QString& text, const QStringList&, int, int) override {
        choices << text;
        if (choiceAnswers.empty()) throw std::logic_error("unexpected question: " + text.toStdString());
        int answer = choiceAnswers.front();
        choiceAnswers.pop_front();
        return answer;
    }
    void notice(QWidget* parent, const QString&, const QString& text) override {
        // Recorded first, so that duringNotice already finds the notice in the list.
        notices << text;
        lastNoticeParent = parent;
        if (duringNotice) duringNotice();
    }
    void warning(QWidget*, const QString&, const QString& text) override { warnings << text; }
    void error(QWidget*, const QString&, const QString& text, const QString& detail) override {
        // A detail is joined on: "Cannot save" with "disk full" is recorded as "Cannot save: disk
        // full".
        errors << (detail.isEmpty() ? text : text + QLatin1String(": ") + detail);
    }
    QString openFileName(QWidget*, const QString& folder, const QList<FileFilter>& filters) override {
        lastOpenFolder = folder;
        lastFilters = filters;
        return nextFile();
    }
    QString saveFileName(QWidget*, const QList<FileFilter>& filters, const QString& suffix) override {
        lastFilters = filters;
        lastSaveSuffix = suffix;
        return nextFile();
    }

private:
    // Open and save dialogs share this queue, so answers must be listed in the order in which the
    // program asks, whichever kind comes first.
    QString nextFile() {
        if (fileAnswers.empty()) throw std::logic_error("unexpected file dialog");
        QString f = fileAnswers.front();
        fileAnswers.pop_front();
        return f;
    }
};

}  // namespace kiv::test
