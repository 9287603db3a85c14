#pragma once
// A name in a folder as it was opened. The path a person gives is looked up once, here;
// after that every step works relative to the folder's descriptor, so a folder renamed or
// replaced later, or a link put at a name, is never taken for what was opened.
//
// A symbolic link on the way is followed only when it belongs to the user, or stands in a
// folder that nobody but its owner can write (see LinkIsTrusted). The kernel's rule, a link
// of the folder's owner, was made for sticky folders owned by an administrator: in a team
// folder any member who makes a subfolder owns it. A link that another member planted is
// refused (EFileRefused naming it, its owner and its target) and decides nothing.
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
    // The target of the link that stood at the last name given, when it was followed.
    const std::string& linkFollowed() const { return m_linkFollowed; }

private:
    Place(UniqueFd folder, std::string folderText, std::string name);

    UniqueFd m_folder;  // O_PATH: usable with the *at calls, whatever the folder's read bit
    std::string m_folderText;
    std::string m_name;
    std::string m_shown;
    std::string m_linkFollowed;
};

// Whether a link owned by linkOwner may be followed in a folder owned by folderOwner with
// the permission bits folderMode: the user's own link, or one in a folder that nobody but its
// owner can write (or an administrator's sticky folder, such as /tmp, for root's own links).
bool LinkIsTrusted(unsigned linkOwner, unsigned folderOwner, unsigned folderMode);

}  // namespace kiv
