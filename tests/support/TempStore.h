#pragma once
// A language store in a scratch folder: KIVEDIT_STORE points at it for the test's
// life, so no test ever touches the user's own store.
#include "TempDir.h"

#include <QString>

#include <cstdlib>
#include <ostream>
#include <optional>
#include <string>

namespace kiv::test {

class TempStore {
public:
    explicit TempStore(const std::string& name = "store.sqlite") : m_path(m_dir.path(name)) {
        if (const char* old = std::getenv("KIVEDIT_STORE")) m_previous = old;
        setenv("KIVEDIT_STORE", m_path.c_str(), 1);
    }
    ~TempStore() {
        if (m_previous)
            setenv("KIVEDIT_STORE", m_previous->c_str(), 1);
        else
            unsetenv("KIVEDIT_STORE");
    }
    const std::string& path() const { return m_path; }
    const TempDir& dir() const { return m_dir; }

private:
    TempDir m_dir;
    std::string m_path;
    std::optional<std::string> m_previous;
};

}  // namespace kiv::test

// Shows a QString as text in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
