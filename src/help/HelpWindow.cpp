/*
 * Renders topics of the help file as HTML in a single window and keeps the trail of pages visited.
 * ShowTopic() loads the file and hands it to show(), which reuses or creates the window. Links and
 * requests go through navigate(), Back and Forward through retrace(), and both use showPage() to
 * build the page and set m_shown. History is kept as topic numbers looked up in m_file. It changes
 * only after showPage() returns, so a lookup that throws leaves page and history in agreement.
 */
#include "help/HelpWindow.h"

#include "help/HelpText.h"

#include "platform/Application.h"
#include "platform/CentreOnScreen.h"
#include "platform/ReaderNotice.h"

#include <QPointer>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace kiv {
namespace {

// Becomes null by itself when the window is deleted, whether by closing or along with the dialog
// that owns it.
QPointer<THelpWindow> g_window;
const QString RelatedTopics = QStringLiteral("Related topics");

QString TopicLink(const HelpTopic& topic) {
    // The title goes in last, so that a marker such as %1 inside a title is not taken for a place
    // to fill.
    return QStringLiteral("<a href=\"topic:%1\">%2</a>").arg(topic.context).arg(topic.title.toHtmlEscaped());
}

// Blank lines separate paragraphs; a line that begins with "- " is an item of a list.
QString BodyHtml(const QString& text) {
    QString html;
    for (const QString& block : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        QString paragraph;
        QStringList items;
        // "Keys:", "- Open", "  a file", "- Save" on four lines give the paragraph "Keys:" and the
        // items "Open a file" and "Save": once a block has an item, a line without the dash
        // continues the last one.
        for (const QString& line : block.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("- "))) {
                items << line.mid(2).trimmed().toHtmlEscaped();
            } else if (!items.isEmpty()) {
                items.last() += QLatin1Char(' ') + line.trimmed().toHtmlEscaped();
            } else {
                paragraph += QLatin1Char(' ') + line.trimmed().toHtmlEscaped();
            }
        }
        if (!paragraph.trimmed().isEmpty()) html += QStringLiteral("<p>%1</p>").arg(paragraph.trimmed());
        if (!items.isEmpty()) html += QStringLiteral("<ul><li>%1</li></ul>").arg(items.join(QStringLiteral("</li><li>")));
    }
    return html;
}

}  // namespace

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    // Closing destroys the window and its history with it; the next request builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(TApplication::instance()->title() + QStringLiteral(" Help"));
    m_browser = new HelpText(this, [this] { tellLink(); });
    m_browser->setAccessibleName(windowTitle());
    auto* backButton = new QToolButton(this);
    backButton->setText(QStringLiteral("&Back"));
    backButton->setArrowType(Qt::LeftArrow);
    backButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    backButton->setToolTip(QStringLiteral("Back (Alt+Left)"));
    auto* forwardButton = new QToolButton(this);
    forwardButton->setText(QStringLiteral("&Forward"));
    forwardButton->setArrowType(Qt::RightArrow);
    forwardButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    forwardButton->setToolTip(QStringLiteral("Forward (Alt+Right)"));
    m_backButton = backButton;
    m_forwardButton = forwardButton;
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 0);
    buttons->addWidget(backButton);
    buttons->addWidget(forwardButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
    resize(560, 480);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this, this, &THelpWindow::back);
    new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), this, this, &THelpWindow::forward);
    connect(backButton, &QToolButton::clicked, this, &THelpWindow::back);
    connect(forwardButton, &QToolButton::clicked, this, &THelpWindow::forward);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpWindow::followLink);
    updateButtons();
}

THelpWindow* THelpWindow::current() {
    return g_window;
}

THelpWindow* THelpWindow::ShowTopic(int32_t context) {
    HelpFile file = HelpFile::load(TApplication::instance()->helpFile());
    // Called only for its exception: a topic the file lacks stops here, before an open window is
    // touched.
    file.topic(context);
    return show(std::move(file), context);
}

THelpWindow* THelpWindow::ShowContents() {
    return ShowTopic(HelpFile::ContentsContext);
}

THelpWindow* THelpWindow::show(HelpFile file, int32_t context) {
    // A window under a modal dialog takes no input; the help window then belongs to the
    // dialog, so that both can be used, and closes with it.
    QWidget* owner = QApplication::activeModalWidget();
    // Deleted at once rather than closed, so that g_window is null for the test below and a window
    // with the right owner is created. The history does not carry over.
    if (g_window && g_window->parentWidget() != owner) delete g_window.data();
    if (!g_window) {
        g_window = new THelpWindow(owner);
        CentreOnScreen(g_window);
    }
    // The history holds numbers, not pointers into the old file, so the file can be replaced under
    // it.
    g_window->m_file = std::move(file);
    g_window->navigate(context);
    // Qualified because the static show() of this class hides the one of QWidget.
    g_window->QWidget::show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

void THelpWindow::followLink(const QUrl& link) {
    // TopicLink() writes addresses such as "topic:1010", whose path is the number; the contents
    // link has no scheme and is compared whole.
    if (link.scheme() == QLatin1String("topic")) navigate(link.path().toInt());
    else if (link.toString() == QLatin1String("contents")) navigate(HelpFile::ContentsContext);
}

void THelpWindow::tellLink() {
    const QTextCursor cursor = m_browser->textCursor();
    // The caret can move without a link being selected, and then there is nothing to tell.
    if (!cursor.hasSelection()) return;
    QTextCursor first = cursor;
    first.setPosition(cursor.selectionStart() + 1);  // the format of the character before
    if (!first.charFormat().isAnchor()) return;
    // find() searches from the top and leaves its cursor at the end of the match. A link farther
    // down than the heading gets the prefix; the Contents link at the top does not.
    const QTextCursor related = m_browser->document()->find(RelatedTopics);
    const QString section = !related.isNull() && related.position() < cursor.position() ? RelatedTopics + QStringLiteral(": ")
                                                                                         : QString();
    const QString link = section + cursor.selectedText() + QStringLiteral(" link");
    m_browser->setAccessibleDescription(link);
    TellReader(link);
}

void THelpWindow::navigate(int32_t context) {
    // Saved first because showPage() overwrites m_shown. It is 0 in a new window, which has no
    // page to go back to.
    const int32_t left = m_shown;
    showPage(context);
    if (left != 0 && left != context) {
        // From 1000 to 1010 to 1020 the back list is 1000, 1010. Back then shows 1010 and puts
        // 1020 on the forward list, which following another link empties. Asking for the page
        // already shown leaves both lists alone.
        m_backPages.push_back(left);
        m_forwardPages.clear();
    }
    updateButtons();
}

void THelpWindow::back() {
    retrace(m_backPages, m_forwardPages);
}

void THelpWindow::forward() {
    retrace(m_forwardPages, m_backPages);
}

void THelpWindow::retrace(std::vector<int32_t>& from, std::vector<int32_t>& to) {
    if (from.empty()) return;
    const int32_t left = m_shown;
    // The entry is removed only after its page is shown, so a topic that cannot be found stays in
    // the list.
    showPage(from.back());
    from.pop_back();
    to.push_back(left);
    updateButtons();
}

void THelpWindow::updateButtons() {
    m_backButton->setEnabled(!m_backPages.empty());
    m_forwardButton->setEnabled(!m_forwardPages.empty());
}

void THelpWindow::showPage(int32_t context) {
    // All lookups that can throw, this one and those of related topics, come before setHtml(), so
    // a failure leaves the old page and m_shown in place.
    const HelpTopic& topic = m_file.topic(context);
    QString html = QStringLiteral("<h2>%1</h2>").arg(topic.title.toHtmlEscaped()) + BodyHtml(topic.text);
    if (context == HelpFile::ContentsContext) {
        QStringList links;
        for (const HelpTopic& t : m_file.topics())
            if (t.context != context) links << TopicLink(t);
        html += QStringLiteral("<ul><li>%1</li></ul>").arg(links.join(QStringLiteral("</li><li>")));
    } else {
        html = QStringLiteral("<p><a href=\"contents\">Contents</a></p>") + html;
        if (!topic.related.empty()) {
            QStringList links;
            for (int32_t related : topic.related) links << TopicLink(m_file.topic(related));
            // Both values are filled in by one call, so percent signs in the titles are not read
            // as places.
            html += QStringLiteral("<p><b>%1</b></p><ul><li>%2</li></ul>")
                        .arg(RelatedTopics, links.join(QStringLiteral("</li><li>")));
        }
    }
    m_browser->setHtml(html);
    // The description named a link of the page just left.
    m_browser->setAccessibleDescription(QString());
    m_shown = context;
}

}  // namespace kiv
