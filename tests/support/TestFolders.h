#pragma once

#include <QByteArray>
#include <QString>

namespace kestrion::test {

// Folders of the test program's own, made in the temporary folder it was started with:
// TMPDIR, HOME, the XDG folders and the runtime folder point into them while it runs, so that
// nothing a test or the code under test writes (settings, recovery copies, sockets, temporary
// folders) reaches the user's home, their session or the shared temporary folder, and all of
// it goes when this does. Made before the application, which reads some of them once. A
// process the tests start (a death test's) finds them named and uses them.
class TestFolders {
public:
    TestFolders();
    ~TestFolders();
    TestFolders(const TestFolders&) = delete;
    TestFolders& operator=(const TestFolders&) = delete;

    bool isValid() const { return !m_root.isEmpty(); }
    // What each test must leave as it found it: empty.
    QString temporary() const;

    // From now on, a test that leaves anything in the temporary folder fails. Each test that
    // ctest runs is a process of its own, with folders of its own.
    void failTestsThatLeaveFiles() const;

    // The tests' result, failed when anything is left in the temporary folder once the
    // application has gone: what its end or a thread still running wrote after the last test.
    int endResult(int testsResult) const;

    // Fails the current test when the folder holds anything, naming what it holds, and removes
    // that, also what its owner may not write to, so that the next test is judged on its own.
    static void failIfAnythingIsIn(const QString& folder);

    // Where this run's folders are; empty outside a run.
    static QString root();

    // Where a test makes what another user must reach, whatever TMPDIR is.
    static QString shared();

    // Removes what runs that crashed or were killed left in the folder given, at a run's start.
    static void removeFoldersOfEndedRuns(const QString& in);

private:
    static void removeAll(const QByteArray& path);

    QString m_root;
    QString m_temporary;
    bool m_isOwn = false;
};

} // namespace kestrion::test
