#pragma once
// The program's exceptions. Each carries the message a user is shown; the default
// error display of the application object shows it, with the detail (a file name,
// for instance) on a second line when there is one.
#include <stdexcept>
#include <string>

namespace kiv {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message, std::string detail = {})
        : std::runtime_error(message), m_detail(std::move(detail)) {}
    const std::string& detail() const { return m_detail; }

private:
    std::string m_detail;
};

// A file could not be read, written, created or deleted. code is the system's errno.
class EInOutError : public Exception {
public:
    EInOutError(int code, const std::string& fileName);
    int errorCode() const { return m_code; }
    static std::string messageFor(int code);

private:
    int m_code;
};

// A file the program will not read or write for what it is or who holds it (a FIFO
// named as a source, a link at the working copy's name, a copy another window edits).
// The message names the file and says why.
class EFileRefused : public Exception {
public:
    using Exception::Exception;
};

// An index outside a list: "List index out of bounds (%d)".
class EListError : public Exception {
public:
    explicit EListError(long index);
};

// Text that is not a number: "'%s' is not a valid integer value".
class EConvertError : public Exception {
public:
    explicit EConvertError(const std::string& text);
};

}  // namespace kiv
