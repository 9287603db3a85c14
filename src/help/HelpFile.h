#pragma once
// The help file: topics by help context number, in a plain text format (README,
// "The help file"). Reading it needs no widget.
#include "base/Errors.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kiv {

// A help file that cannot be read, is damaged, or lacks a topic. The message names the
// trouble, the detail the file (and line).
class EHelpError : public Exception {
public:
    using Exception::Exception;
};

struct HelpTopic {
    int32_t context = 0;
    QString title;
    QString text;                   // lines as written, without leading and trailing blank lines
    std::vector<int32_t> related;   // topics the "@see" lines link to, in their order
};

class HelpFile {
public:
    static constexpr int32_t ContentsContext = 1000;

    // Parses the bytes of a help file. fileName only names the file in messages.
    static HelpFile parse(const QByteArray& bytes, const QString& fileName);
    // Reads and parses the file at path.
    static HelpFile load(const QString& path);

    const QString& fileName() const { return m_fileName; }
    // Every topic in the order of the file; the contents topic is among them.
    const std::vector<HelpTopic>& topics() const { return m_topics; }
    const HelpTopic* find(int32_t context) const;
    // The topic, or an EHelpError that names the topic and the file.
    const HelpTopic& topic(int32_t context) const;

private:
    QString m_fileName;
    std::vector<HelpTopic> m_topics;
};

}  // namespace kiv
