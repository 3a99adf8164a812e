#include "platform/RecentDocuments.h"

#include "support/StallingLookup.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <semaphore>
#include <thread>

#include <unistd.h>

using namespace kestrion;
using kestrion::test::Stalling;

namespace {

class RecentDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QTemporaryDir m_folder;
    SettingsStore m_settings { m_folder.filePath(QStringLiteral("settings.ini")) };
};

// Paths that name no file on this machine: the list never looks at them itself.
const QString a = QStringLiteral("/nowhere/a.md");
const QString gone = QStringLiteral("/nowhere/gone.md");
const QString stalled = QStringLiteral("/share/stalled.md");
const QString b = QStringLiteral("/nowhere/b.md");

bool existsUnlessGone(const QString& path)
{
    return !path.contains(u"gone");
}

TEST_F(RecentDocumentsTest, TheListIsWhatItStoresAndFilesFoundGoneLeaveItOffTheMainThread)
{
    Stalling<bool> lookup;
    RecentDocuments recent(m_settings);
    recent.setLookup(lookup.with(existsUnlessGone));
    for (const QString& path : { a, gone, stalled })
        recent.add(path);
    recent.add(QStringLiteral("relative.md"));
    EXPECT_EQ(recent.paths(), QStringList({ stalled, gone, a }));
    EXPECT_EQ(lookup.state->calls, 0);

    QSignalSpy dropped(&recent, &RecentDocuments::pathsDropped);
    recent.checkPaths();
    ASSERT_TRUE(dropped.wait(5000));
    EXPECT_EQ(recent.paths(), QStringList({ stalled, a }));
    // The file on a share that does not answer holds neither the list nor a save meanwhile.
    recent.add(b);
    EXPECT_EQ(recent.paths(), QStringList({ b, stalled, a }));

    // Asked again while it still waits, it is not looked up a second time; the others are,
    // unless their first answer has not come back yet.
    recent.checkPaths();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lookup.state->calls >= 4; }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(lookup.state->stalled, 1);
    EXPECT_EQ(lookup.state->onMainThread, 0);
    lookup.state->release.release();
}

TEST_F(RecentDocumentsTest, AFileSavedAgainWhileItsLookupWaitsStaysListed)
{
    Stalling<bool> lookup;
    RecentDocuments recent(m_settings);
    // Gone when looked up, then written anew before the answer came.
    recent.setLookup(lookup.with([](const QString&) { return false; }));
    recent.add(stalled);
    recent.checkPaths();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookup.state->stalled == 1; }, 5000));
    recent.add(stalled);
    lookup.state->release.release();
    QSignalSpy dropped(&recent, &RecentDocuments::pathsDropped);
    EXPECT_FALSE(dropped.wait(300));
    EXPECT_EQ(recent.paths(), QStringList({ stalled }));
}

// The stored list read after the start stopped waiting for it is told, so that what shows it
// shows it anew.
TEST_F(RecentDocumentsTest, AListReadLateIsTold)
{
    QSettings(m_folder.filePath(QStringLiteral("late.ini")), QSettings::IniFormat)
        .setValue(RecentDocuments::settingsKey, QStringList({ a }));
    auto gate = std::make_shared<std::binary_semaphore>(0);
    SettingsStore settings(
        [gate, path = m_folder.filePath(QStringLiteral("late.ini"))] {
            gate->acquire();
            return std::make_unique<QSettings>(path, QSettings::IniFormat);
        },
        std::chrono::milliseconds(0));
    RecentDocuments recent(settings);
    EXPECT_TRUE(recent.paths().isEmpty());
    QSignalSpy read(&recent, &RecentDocuments::pathsRead);
    gate->release();
    ASSERT_TRUE(read.wait(5000));
    EXPECT_EQ(recent.paths(), QStringList({ a }));
}

TEST_F(RecentDocumentsTest, NothingWaitsAtTheEndForALookupThatNeverReturns)
{
    // The application's end runs in a process of its own: on failure it hangs there, and the
    // alarm ends it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto endWhileALookupBlocks = [this] {
        Stalling<bool> lookup;
        auto* recent = new RecentDocuments(m_settings);
        recent->setLookup(lookup.with(existsUnlessGone));
        recent->add(stalled);
        recent->checkPaths();
        while (lookup.state->stalled == 0)
            std::this_thread::yield();
        delete recent;
        alarm(30);
        // What returning from main() does; the application lives on main()'s stack.
        QCoreApplication::instance()->~QCoreApplication();
        std::_Exit(0);
    };
    EXPECT_EXIT(endWhileALookupBlocks(), ::testing::ExitedWithCode(0), "");
}

} // namespace
