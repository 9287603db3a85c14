#pragma once
// The help window: one at a time, not modal, showing one topic of the application's
// help file with links to the contents and to related topics, or the contents as a list
// of topics. It keeps nothing between runs.
#include "help/HelpFile.h"

#include <QWidget>

class QAbstractButton;
class QTextBrowser;
class QUrl;

namespace kiv {

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    // Read the application's help file anew and show the topic (or the contents) in the
    // help window, creating it if there is none. A missing or damaged file, or a topic
    // that is not in it, throws EHelpError and leaves the window as it was.
    static THelpWindow* ShowTopic(int32_t context);
    static THelpWindow* ShowContents();
    static THelpWindow* current();

    // The topic shown; HelpFile::ContentsContext while the contents are shown.
    int32_t shownContext() const { return m_shown; }
    QTextBrowser* browser() const { return m_browser; }
    // Follows a link of the page as a click would.
    void followLink(const QUrl& link);
    // The pages before and after the one shown, as a browser keeps them (Alt+Left, Alt+Right).
    void back();
    void forward();
    QAbstractButton* backButton() const { return m_backButton; }
    QAbstractButton* forwardButton() const { return m_forwardButton; }

private:
    explicit THelpWindow(QWidget* parent);
    static THelpWindow* show(HelpFile file, int32_t context);
    // Shows a page reached by a link or a help request: the page left is the one to go back to.
    void navigate(int32_t context);
    void showPage(int32_t context);
    // Shows the last page of from and keeps the page left at the end of to.
    void retrace(std::vector<int32_t>& from, std::vector<int32_t>& to);
    void updateButtons();
    // A link reached with the keyboard is told to a reader as a notice, with the list it
    // stands in ("Related topics: The editing area link"), and kept as the text's description.
    void tellLink();

    HelpFile m_file;
    QTextBrowser* m_browser = nullptr;
    QAbstractButton* m_backButton = nullptr;
    QAbstractButton* m_forwardButton = nullptr;
    std::vector<int32_t> m_backPages;
    std::vector<int32_t> m_forwardPages;
    int32_t m_shown = 0;
};

}  // namespace kiv
