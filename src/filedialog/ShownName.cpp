#include "filedialog/ShownName.h"

#include "base/ReadableName.h"

#include <QStringList>

namespace kiv {
namespace {

void appendShown(QString& out, char32_t code) {
    if (code == 0x2028 || code == 0x2029) {  // line and paragraph separators
        out += QStringLiteral("<U+%1>").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
        return;
    }
    const std::string visible = VisibleCharacter(code);
    if (!visible.empty()) {
        out += QString::fromStdString(visible);
    } else if (QChar::requiresSurrogates(code)) {
        // QString holds UTF-16, so a character above U+FFFF takes two units: U+1F600 becomes D83D
        // DE00.
        out += QChar(QChar::highSurrogate(code));
        out += QChar(QChar::lowSurrogate(code));
    } else {
        out += QChar(static_cast<char16_t>(code));
    }
}

}  // namespace

// One bad sequence makes the whole name count as ISO 8859-2; an empty name counts as UTF-8.
bool IsUtf8Name(const QByteArray& name) {
    const auto* p = reinterpret_cast<const unsigned char*>(name.constData());
    const size_t n = static_cast<size_t>(name.size());
    for (size_t i = 0; i < n;) {
        char32_t code;
        const int length = Utf8Sequence(p + i, n - i, &code);
        if (length == 0) return false;
        i += static_cast<size_t>(length);
    }
    return true;
}

QString ShownName(const QByteArray& name) {
    QString out;
    out.reserve(name.size());
    const auto* p = reinterpret_cast<const unsigned char*>(name.constData());
    const size_t n = static_cast<size_t>(name.size());
    const bool utf8 = IsUtf8Name(name);
    for (size_t i = 0; i < n;) {
        char32_t code = IsoCharacter(p[i]);
        int length = 1;
        // Cannot be 0 here, since IsUtf8Name has passed the same sequences, so the loop always
        // moves on.
        if (utf8) length = Utf8Sequence(p + i, n - i, &code);
        appendShown(out, code);
        i += static_cast<size_t>(length);
    }
    return out;
}

QString ShownPath(const QByteArray& path) {
    QStringList parts;
    // Each part gets its own encoding, so one ISO 8859-2 folder does not garble the UTF-8 names
    // around it.
    for (const QByteArray& part : path.split('/')) parts << ShownName(part);
    return parts.join(QLatin1Char('/'));
}

}  // namespace kiv
