#pragma once
// A name in a folder as it was opened. The path a person gives is looked up once, here;
// after that every step works relative to the folder's descriptor, so a folder renamed or
// replaced later, or a link put at a name, is never taken for what was opened.
//
// A symbolic link on the way is followed only when it belongs to the user or to the owner
// of the folder it stands in (the rule the kernel keeps for sticky shared folders): a link
// that another member of a shared folder planted is refused (EFileRefused naming it, its
// owner and its target) and decides nothing.
#include "files/UniqueFd.h"

#include <string>

namespace kiv {

class Place {
public:
    // Resolves path up to its last name, which need not exist. When that name is a link,
    // it is followed as the folders on the way are. Throws EFileRefused or EInOutError.
    static Place resolve(const std::string& path);
    // The same folder, the name replaced (which must be a plain name, no "/").
    Place sibling(const std::string& name) const;

    int folder() const { return m_folder.get(); }
    const std::string& name() const { return m_name; }
    // Where the name was found, for messages: the folders as resolved, then the name.
    const std::string& shown() const { return m_shown; }
    // The folder, for messages: as resolved, or where the process stands.
    std::string folderShown() const;

private:
    Place(UniqueFd folder, std::string folderText, std::string name);

    UniqueFd m_folder;  // O_PATH: usable with the *at calls, whatever the folder's read bit
    std::string m_folderText;
    std::string m_name;
    std::string m_shown;
};

// Whether a link owned by linkOwner may be followed in a folder owned by folderOwner.
bool LinkIsTrusted(unsigned linkOwner, unsigned folderOwner);

}  // namespace kiv
