#pragma once
// The text of a help page: read only, with a caret that the arrows move, and links that
// Tab and Shift+Tab reach one after another, selecting each. On the accessibility bus it
// is a read-only document whose lines, words and characters a reader asks for (Qt's own
// answer names it a label, which a reader does not read by line).
#include <QTextBrowser>

#include <functional>

namespace kiv {

class HelpText : public QTextBrowser {
    Q_OBJECT
public:
    // linkReached runs each time Tab or Shift+Tab selects another link.
    HelpText(QWidget* parent, std::function<void()> linkReached);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    std::function<void()> m_linkReached;
};

}  // namespace kiv
