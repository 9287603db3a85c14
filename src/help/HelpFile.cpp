/*
 * Turns the bytes of a help file into a list of topics and looks them up by context number. load()
 * reads the file and hands it to parse(), which checks the encoding, splits the text into lines
 * and runs a Parser over them. The Parser gathers topics line by line and checks links between
 * them at the end, when the whole set is known. Damage of any kind it finds ends in EHelpError, so
 * a HelpFile returned by parse() has a contents topic and no link to an absent one.
 */
#include "help/HelpFile.h"

#include "base/Errors.h"
#include "files/FileNames.h"
#include "files/Files.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <set>

namespace kiv {
namespace {

const QString Magic = QStringLiteral("KIVHELP 1");

// Good for one run: the line count, the contexts seen and the links noted build up over it.
class Parser {
public:
    explicit Parser(const QString& fileName) : m_fileName(fileName) {}

    [[noreturn]] void fail(const QString& why) const {
        QString where = m_line > 0 ? QStringLiteral("%1, line %2").arg(m_fileName).arg(m_line) : m_fileName;
        throw EHelpError("The help file is damaged: " + why.toStdString(), where.toStdString());
    }

    // Accepts 1 to 2147483647. Parsing in 64 bits lets 2147483648 be seen as too large instead of
    // being cut to 32 bits; the plus sign is refused separately because toLongLong takes it.
    int32_t number(const QString& text) const {
        bool ok = false;
        qlonglong n = text.toLongLong(&ok, 10);
        if (!ok || n <= 0 || n > INT32_MAX || text.startsWith(QLatin1Char('+')))
            fail(QStringLiteral("\"%1\" is not a help context number").arg(text));
        return static_cast<int32_t>(n);
    }

    std::vector<HelpTopic> run(const QStringList& lines) {
        std::vector<HelpTopic> topics;
        bool headerSeen = false;
        for (const QString& raw : lines) {
            ++m_line;
            const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
            // Comment lines are dropped before anything else, so they may stand above the header,
            // and a topic's text cannot have a line beginning with "#".
            if (line.startsWith(QLatin1Char('#'))) continue;
            if (!headerSeen) {
                if (line.trimmed().isEmpty()) continue;
                if (line.trimmed() != Magic) fail(QStringLiteral("it does not begin with \"%1\"").arg(Magic));
                headerSeen = true;
                continue;
            }
            if (line.startsWith(QLatin1Char('@'))) {
                directive(line, topics);
            } else if (!topics.empty()) {
                topics.back().text += line + QLatin1Char('\n');
            } else if (!line.trimmed().isEmpty()) {
                fail(QStringLiteral("text before the first topic"));
            }
        }
        // What is checked from here on belongs to no single line, until finish() sets one for a
        // bad link.
        m_line = 0;
        if (!headerSeen) fail(QStringLiteral("it does not begin with \"%1\"").arg(Magic));
        finish(topics);
        return topics;
    }

private:
    void directive(const QString& line, std::vector<HelpTopic>& topics) {
        // The title is optional in the pattern so that "@topic 12" gets the message about a
        // missing title, not the one about an unknown line.
        static const QRegularExpression topicLine(QStringLiteral("^@topic[ \\t]+(\\S+)(?:[ \\t]+(.*))?$"));
        static const QRegularExpression seeLine(QStringLiteral("^@see(?:[ \\t]+(.*))?$"));
        if (auto m = topicLine.match(line); m.hasMatch()) {
            HelpTopic topic;
            topic.context = number(m.captured(1));
            topic.title = m.captured(2).trimmed();
            if (topic.title.isEmpty()) fail(QStringLiteral("topic %1 has no title").arg(topic.context));
            if (!m_contexts.insert(topic.context).second)
                fail(QStringLiteral("topic %1 appears twice").arg(topic.context));
            topics.push_back(topic);
        } else if (auto m = seeLine.match(line); m.hasMatch()) {
            if (topics.empty()) fail(QStringLiteral("\"@see\" before the first topic"));
            // Commas and blanks separate alike: "@see 3, 4 5" gives 3, 4 and 5.
            const QStringList numbers = m.captured(1).split(QRegularExpression(QStringLiteral("[\\s,]+")),
                                                            Qt::SkipEmptyParts);
            if (numbers.isEmpty()) fail(QStringLiteral("\"@see\" names no topic"));
            for (const QString& n : numbers) topics.back().related.push_back(number(n));
            // Only noted here, as a link may name a topic that comes further down.
            m_links.push_back({topics.back().context, m_line});
        } else {
            fail(QStringLiteral("unknown line \"%1\"").arg(line.section(QLatin1Char(' '), 0, 0)));
        }
    }

    // Leading line breaks go but the first line's indentation stays: "\n  a\n\n" becomes "  a".
    // The end loses all white space, including the break added for the empty piece after the
    // file's last newline.
    void finish(std::vector<HelpTopic>& topics) {
        for (HelpTopic& topic : topics) {
            while (topic.text.startsWith(QLatin1Char('\n'))) topic.text.remove(0, 1);
            topic.text = topic.text.left(topic.text.size() - trailingBlank(topic.text));
        }
        for (auto [context, line] : m_links) {
            // The search cannot come up empty: each context in m_links was taken from a topic
            // already in the list.
            const HelpTopic& from = *std::find_if(topics.begin(), topics.end(),
                                                   [&](const HelpTopic& t) { return t.context == context; });
            for (int32_t to : from.related) {
                if (m_contexts.count(to) == 0) {
                    m_line = line;
                    fail(QStringLiteral("topic %1 links to topic %2, which is not in the file").arg(context).arg(to));
                }
            }
        }
        if (m_contexts.count(HelpFile::ContentsContext) == 0)
            fail(QStringLiteral("it has no contents topic (%1)").arg(HelpFile::ContentsContext));
    }

    // For text that is all blank the count stops at its size, and the caller is left with an empty
    // text.
    static qsizetype trailingBlank(const QString& text) {
        qsizetype n = 0;
        while (n < text.size() && text.at(text.size() - 1 - n).isSpace()) ++n;
        return n;
    }

    QString m_fileName;
    int m_line = 0;
    std::set<int32_t> m_contexts;
    std::vector<std::pair<int32_t, int>> m_links;
};

}  // namespace

HelpFile HelpFile::parse(const QByteArray& bytes, const QString& fileName) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type must be QString: decode() converts only when its result becomes a string, and
    // hasError() knows nothing before that.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) Parser(fileName).fail(QStringLiteral("it is not UTF-8 text"));
    HelpFile file;
    file.m_fileName = fileName;
    file.m_topics = Parser(fileName).run(text.split(QLatin1Char('\n')));
    return file;
}

HelpFile HelpFile::load(const QString& path) {
    QByteArray bytes;
    try {
        // Only a regular file: a FIFO or a device at the help file's name must not hang or fill memory.
        FileReader reader(PathBytes(path), OpenFor::Read);
        char chunk[65536];
        while (size_t n = reader.read(chunk, sizeof chunk)) bytes.append(chunk, static_cast<qsizetype>(n));
    } catch (const Exception& e) {
        throw EHelpError("Cannot open the help file", (path + QLatin1String(": ")).toStdString() + e.what());
    }
    // Outside the try, so that damage found by parse() keeps its own message and is not told as a
    // failure to open.
    return parse(bytes, path);
}

// Returns null for an unknown context. The pointer leads into m_topics, so it must not outlive
// this object.
const HelpTopic* HelpFile::find(int32_t context) const {
    for (const HelpTopic& topic : m_topics)
        if (topic.context == context) return &topic;
    return nullptr;
}

// For callers that need the topic to be there: where find() gives null, this throws.
const HelpTopic& HelpFile::topic(int32_t context) const {
    if (const HelpTopic* found = find(context)) return *found;
    throw EHelpError(QStringLiteral("Help topic %1 is not in the help file").arg(context).toStdString(),
                     m_fileName.toStdString());
}

}  // namespace kiv
