/*
 * Builds the exceptions' texts, folding errno values that mean the same to a user into one
 * message.
 */
#include "base/Errors.h"

#include <cerrno>

namespace kiv {

// messageFor is static, so it can run before the base class is constructed.
EInOutError::EInOutError(int code, const std::string& fileName)
    : Exception(messageFor(code), fileName), m_code(code) {}

std::string EInOutError::messageFor(int code) {
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return "File not found";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return "File access denied";
    case ENOSPC:
    case EDQUOT:
        return "Disk full";
    default:
        // Codes without a wording keep their number: EIO gives "I/O error 5".
        return "I/O error " + std::to_string(code);
    }
}

EListError::EListError(long index) : Exception("List index out of bounds (" + std::to_string(index) + ")") {}

EConvertError::EConvertError(const std::string& text) : Exception("'" + text + "' is not a valid integer value") {}

}  // namespace kiv
