// Telling the user about characters that read differently in the file than in the
// editor: once when a file opens, and before Save writes them.
#include "codepage/CodePage.h"
#include "editor/Main.h"
#include "codepage/ReadBack.h"
#include "platform/Application.h"
#include "files/FileNames.h"
#include "platform/Prompts.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace kiv {
namespace {

// Warns about bytes that stand for one character in the file's ISO 8859-2 and another in the
// editor. Both reports work from a ReadBackScan, which carries the count, the offsets and a
// fingerprint of what was found. After opening, reportOpenReadBack tells the user only what
// m_readBackSeen holds to be new for that file; before saving, confirmSaveReadBack returns whether
// the save may go on. Either can end in selectCharacter, which takes the user to the first place
// found.
constexpr size_t kGroupsShown = 8;

QString quoted(char32_t c) {
    return QLatin1Char('"') + QString::fromUcs4(&c, 1) + QLatin1Char('"');
}

QString hexByte(unsigned char b) {
    // Padding comes after the conversion, so 9 gives 0x09 and 138 gives 0x8A; the prefix is joined
    // last and keeps its small x.
    return QStringLiteral("0x") + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// "“Ľ” shows as “Ą”", or, for a byte that means a control character in the file,
// "byte 0x8A shows as “Š” and Save writes it as 0xA9".
QString sourceByteText(unsigned char b) {
    const char32_t shown = readback::shownInEditor(ToEditCode[b]);
    if (readback::isControl(readback::readInFile(b))) {
        QString text = QStringLiteral("byte %1 (a control character in ISO 8859-2) shows as %2")
                           .arg(hexByte(b), quoted(shown));
        // The byte Save writes is found by sending b through both tables, into the editor's code
        // and back.
        if (readback::changesWithoutEdit(b))
            text += QStringLiteral(" and Save writes it as %1").arg(hexByte(ToServerCode[ToEditCode[b]]));
        return text;
    }
    return QStringLiteral("%1 shows as %2").arg(quoted(readback::readInFile(b)), quoted(shown));
}

// The name a file's record goes by: the same for every way of reaching the file.
std::string recordName(const std::string& path) {
    // With a null buffer realpath allocates the result itself, hence the deleter that calls free.
    // Where the path cannot be resolved, the name as given serves as the key.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

// Here b is a byte in the editor's code, the opposite direction from sourceByteText, where it is a
// byte of the file.
QString copyByteText(unsigned char b) {
    const char32_t becomes = readback::readInFile(ToServerCode[b]);
    return quoted(readback::shownInEditor(b)) + QStringLiteral(" becomes ") +
           (readback::isControl(becomes) ? QStringLiteral("a control character") : quoted(becomes));
}

}  // namespace

// The two functions capture this and reach m_readBackRecords only when called, so they must not
// outlive the form. A file without a record yields nullopt rather than an empty Held.
ReadBackSeen::Memory TMainForm::readBackMemory() {
    return {[this](const std::string& file) -> std::optional<ReadBackSeen::Held> {
                if (std::optional<std::string> bytes = m_readBackRecords.read(file)) return ReadBackSeen::fromBytes(*bytes);
                return std::nullopt;
            },
            [this](const std::string& file, const ReadBackSeen::Held& held) {
                m_readBackRecords.write(file, ReadBackSeen::toBytes(held));
            }};
}

void TMainForm::selectCharacter(int64_t offset) {
    EditWnd->setSelStart(static_cast<int32_t>(offset));
    EditWnd->setSelLength(1);
    EditWnd->setFocus();
}

void TMainForm::reportOpenReadBack(const ReadBackScan& scan) {
    const std::string file = recordName(PathBytes(SourceFileName));
    if (scan.count() == 0 || !m_readBackSeen.isNew(file, scan)) return;
    // Recorded before the box opens, so the file counts as told whichever button closes it.
    m_readBackSeen.shown(file, scan);
    QString text = QStringLiteral("%1 holds %2 character(s) that the editor shows differently from what the file "
                                  "means in ISO 8859-2:")
                       .arg(ReadablePath(SourceFileName))
                       .arg(scan.count());
    // Those Save changes first, then letters read as other letters, then control bytes; most frequent first.
    std::vector<unsigned char> found;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0x80; b < 256; ++b)
        if (scan.perByte()[b] > 0) found.push_back(static_cast<unsigned char>(b));
    // The test for a change by Save comes first, so a control byte that Save also alters ranks 0,
    // not 2.
    auto rank = [](unsigned char b) {
        return readback::changesWithoutEdit(b) ? 0 : readback::isControl(readback::readInFile(b)) ? 2 : 1;
    };
    // Rank outweighs frequency: a byte of rank 0 found once stands before one of rank 1 found 500
    // times. With equal rank and count, the stable sort keeps the ascending byte order of the loop
    // above.
    std::stable_sort(found.begin(), found.end(), [&](unsigned char a, unsigned char b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : scan.perByte()[a] > scan.perByte()[b];
    });
    for (size_t i = 0; i < found.size() && i < kGroupsShown; ++i)
        text += QStringLiteral("\n%1 (%2×)").arg(sourceByteText(found[i])).arg(scan.perByte()[found[i]]);
    // With ten different bytes, eight get a line and the ellipsis stands for the other two; the
    // total in the heading still covers them.
    if (found.size() > kGroupsShown) text += QStringLiteral("\n…");
    text += QStringLiteral("\n\nThe text is shown as it is; nothing was changed.\nYou will not be told again for this "
                           "file unless this changes.");
    const QStringList buttons{QStringLiteral("OK"), QStringLiteral("S&how")};
    if (Prompts::current().choose(this, TApplication::instance()->title(), text, buttons, 0, 0) == 1)
        selectCharacter(scan.firstOffsets().front());
}

// True lets the save proceed. A scan with the fingerprint accepted last passes without a question,
// so repeated saves of the same findings ask once, while a different fingerprint asks again.
bool TMainForm::confirmSaveReadBack(const ReadBackScan& scan) {
    if (scan.count() == 0 || m_acceptedReadBack == scan.fingerprint()) return true;
    QString text =
        QStringLiteral("The text holds %1 character(s) that the file will show differently:").arg(scan.count());
    const std::vector<unsigned char> bytes = scan.firstBytes();
    // The bytes and the offsets are read as parallel lists: entry i of one belongs to entry i of
    // the other.
    for (size_t i = 0; i < bytes.size(); ++i) {
        const EditControl::LinePlace place = EditWnd->linePlace(static_cast<int32_t>(scan.firstOffsets()[i]));
        text += QStringLiteral("\nline %1, column %2: %3").arg(place.line).arg(place.column).arg(copyByteText(bytes[i]));
    }
    // With 12 characters found and 5 listed, this adds "and 7 more"; with all of them listed it
    // adds nothing.
    if (scan.count() > static_cast<int64_t>(bytes.size()))
        text += QStringLiteral("\n… and %1 more.").arg(scan.count() - static_cast<int64_t>(bytes.size()));
    const QStringList buttons{QStringLiteral("&Save anyway"), QStringLiteral("S&how"), QStringLiteral("Cancel")};
    const int answer = Prompts::current().choose(this, TApplication::instance()->title(), text, buttons, 0, 2);
    if (answer == 0) {
        m_acceptedReadBack = scan.fingerprint();
        return true;
    }
    // Show also refuses the save, so that the user can look at the character and change it first;
    // the fingerprint is not kept, and the next save asks again.
    if (answer == 1) selectCharacter(scan.firstOffsets().front());
    return false;
}

}  // namespace kiv
