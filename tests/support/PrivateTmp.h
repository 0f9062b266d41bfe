#pragma once
// A /tmp of the test's own. Any user may make a folder in the machine's
// /tmp, and the programs keep sockets in one named after the user: a test
// that makes that folder as another user would, or that must find it made
// afresh, runs once more in a child process of its program that sees an
// empty /tmp of its own (a mount namespace of its own, where the system lets
// a test have one).
#include <QString>

#include <string>

namespace testsupport {

struct PrivateTmp {
    enum Where {
        Here, // this process sees a /tmp of its own: the test runs on here
        Ran, // it ran in a child that does, whose failures are this test's
        Skipped, // it ran in such a child and skipped itself there (why)
        NotHad, // this system lets no test have a /tmp of its own (why)
    };
    Where where = NotHad;
    std::string why;
};

// Called at the start of a test: runs the test in a child with a /tmp of
// its own and waits for it, unless this process is that child. A test that
// needs the /tmp of its own skips itself on NotHad; one that only tidies
// better with it runs on in the machine's /tmp.
PrivateTmp runInPrivateTmp();

// At the start of a test body: runs the test in a child with a /tmp of its
// own and ends the test here with the child's outcome, unless this process
// is that child. Where no /tmp of its own can be had, a test that `needs`
// one skips itself; any other runs on here, in the machine's /tmp.
#define KB_RUN_IN_PRIVATE_TMP(needs)                                                                  \
    do {                                                                                              \
        const testsupport::PrivateTmp kbPrivateTmp = testsupport::runInPrivateTmp();                 \
        if (kbPrivateTmp.where == testsupport::PrivateTmp::Skipped                                    \
            || ((needs) && kbPrivateTmp.where == testsupport::PrivateTmp::NotHad))                    \
            GTEST_SKIP() << kbPrivateTmp.why;                                                         \
        if (kbPrivateTmp.where == testsupport::PrivateTmp::Ran)                                       \
            return;                                                                                   \
    } while (false)

// Whether this process sees a /tmp of its own.
bool inPrivateTmp();

// Removes the folder, once it is empty, at its end where it was not there at
// its start: so no later test finds it made, while a folder that was already
// there, or still holds what others put in it (test programs running beside
// this one use the machine's /tmp too), is left.
class RemovesFolderItMade {
public:
    explicit RemovesFolderItMade(const QString& path);
    ~RemovesFolderItMade();
    RemovesFolderItMade(const RemovesFolderItMade&) = delete;
    RemovesFolderItMade& operator=(const RemovesFolderItMade&) = delete;

private:
    QString path_;
    bool was_;
};

} // namespace testsupport
