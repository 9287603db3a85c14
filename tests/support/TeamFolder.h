#pragma once
// A folder shared by a team, as on a server: setgid, writable by the group, no sticky bit,
// so any member may create, rename and remove any name in it. alice edits her texts there;
// mallory is another member who acts before and during alice's steps; carol is a
// colleague alice shares one file with by an ACL. alice's home (0700) holds her private
// files. The test process is root and plays each person through its effective ids.
#include "TempDir.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv::test {

struct Person {
    uid_t uid;
    gid_t group;
};

constexpr gid_t kTeam = 4100;
constexpr Person kAlice{4101, 4111}, kMallory{4102, 4112}, kCarol{4103, 4113};

// Takes the file rights of person (own group and the team); the process must be root.
inline void become(const Person& person) {
    const gid_t groups[] = {person.group, kTeam};
    ::setgroups(2, groups);
    ::setegid(person.group);
    ::seteuid(person.uid);
}

// Runs f with the file rights of person, then is root again.
inline void as(const Person& person, const std::function<void()>& f) {
    become(person);
    struct Back {
        ~Back() {
            ::seteuid(0);
            ::setegid(0);
            ::setgroups(0, nullptr);
        }
    } back;
    f();
}

// From inside a step that runs as person (a question the program asks in the middle of
// it), runs f as other, then is person again.
inline void meanwhile(const Person& person, const Person& other, const std::function<void()>& f) {
    ::seteuid(0);
    as(other, f);
    become(person);
}

// Whether person may read path, judged with person's own rights.
inline bool canRead(const Person& person, const std::string& path) {
    bool readable = false;
    as(person, [&] { readable = ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0; });
    return readable;
}

// Whether person may write path, judged with person's own rights.
inline bool canWrite(const Person& person, const std::string& path) {
    bool writable = false;
    as(person, [&] { writable = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; });
    return writable;
}

inline void writeAs(const Person& person, const std::string& path, const std::string& bytes, mode_t mode) {
    as(person, [&] {
        std::ofstream(path, std::ios::binary) << bytes;
        ::chmod(path.c_str(), mode);
    });
}

class TeamScene {
public:
    TeamScene() {
        namespace fs = std::filesystem;
        fs::permissions(base(), fs::perms(0755));
        fs::create_directory(shared(""));
        ::chown(shared("").c_str(), 0, kTeam);
        ::chmod(shared("").c_str(), 02775);
        fs::create_directory(home(""));
        ::chown(home("").c_str(), kAlice.uid, kAlice.group);
        ::chmod(home("").c_str(), 0700);
        as(kAlice, [&] { fs::create_directory(home("private")); });
        ::chmod(home("private").c_str(), 0700);
        writeAs(kAlice, home("bashrc"), "alice's own settings\n", 0600);
        writeAs(kAlice, home("id_ed25519"), "-----BEGIN OPENSSH PRIVATE KEY-----\n", 0600);
        writeAs(kAlice, home("private/plans.txt"), "alice's plans\n", 0644);
    }
    std::string base() const { return m_base.path().toStdString(); }
    std::string shared(const std::string& name) const { return base() + "/shared/" + name; }
    std::string home(const std::string& name) const { return base() + "/home/" + name; }

private:
    QTemporaryDir m_base;
};

}  // namespace kiv::test
