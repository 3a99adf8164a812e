#include "platform/SettingsStore.h"

#include "platform/ProgramEnd.h"
#include "support/MainThreadSyncs.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <semaphore>

#include <unistd.h>

using namespace kestrion;
using kestrion::test::MainThreadSyncs;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString path() const { return m_folder.filePath(QStringLiteral("settings.ini")); }

    // Settings whose file answers once the gate opens.
    SettingsStore::Opener stalledOpener(const std::shared_ptr<std::counting_semaphore<>>& gate) const
    {
        return [gate, path = path()] {
            gate->acquire();
            return std::make_unique<QSettings>(path, QSettings::IniFormat);
        };
    }

    QTemporaryDir m_folder;
};

} // namespace

// Values are read and written in memory at once; the file has them, in the order written, once
// the store's thread has written them, and the main thread never syncs, not even at the end.
TEST_F(SettingsStoreTest, WritesReachTheFileInOrderWithoutASyncOnTheMainThread)
{
    QSettings(path(), QSettings::IniFormat).setValue(QStringLiteral("kept"), QStringLiteral("before"));
    MainThreadSyncs syncs;
    {
        SettingsStore store(path());
        EXPECT_TRUE(store.isRead());
        EXPECT_EQ(store.value(QStringLiteral("kept")).toString(), QStringLiteral("before"));
        store.setValue(QStringLiteral("pace"), 120);
        store.setValue(QStringLiteral("pace"), 160);
        store.setValue(QStringLiteral("gone"), QStringLiteral("soon"));
        store.remove(QStringLiteral("gone"));
        store.setValue(QStringLiteral("list"), QStringList({ QStringLiteral("/a.md"), QStringLiteral("/b.md") }));
        EXPECT_EQ(store.value(QStringLiteral("pace")).toInt(), 160);
        EXPECT_FALSE(store.value(QStringLiteral("gone")).isValid());
        EXPECT_TRUE(store.waitForWrites());
        store.setValue(QStringLiteral("last"), true);
    }
    EXPECT_EQ(syncs.count(), 0) << syncs.files().join(u'\n').toStdString();

    const QSettings file(path(), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("kept")).toString(), QStringLiteral("before"));
    EXPECT_EQ(file.value(QStringLiteral("pace")).toInt(), 160);
    EXPECT_FALSE(file.contains(QStringLiteral("gone")));
    EXPECT_EQ(file.value(QStringLiteral("list")).toStringList(),
        QStringList({ QStringLiteral("/a.md"), QStringLiteral("/b.md") }));
    EXPECT_TRUE(file.value(QStringLiteral("last")).toBool());
}

// A file that answers after the bound gives its values to the keys not written meanwhile, and
// says which; what was written meanwhile stays, in memory and in the file.
TEST_F(SettingsStoreTest, ValuesReadLateGoToTheKeysNotWrittenMeanwhile)
{
    {
        QSettings file(path(), QSettings::IniFormat);
        file.setValue(QStringLiteral("appearance"), QStringLiteral("Dark"));
        file.setValue(QStringLiteral("pace"), 90);
    }
    auto gate = std::make_shared<std::counting_semaphore<>>(0);
    SettingsStore store(stalledOpener(gate), std::chrono::milliseconds(0));
    EXPECT_FALSE(store.isRead());
    EXPECT_FALSE(store.value(QStringLiteral("appearance")).isValid());
    store.setValue(QStringLiteral("pace"), 150);

    QSignalSpy arrived(&store, &SettingsStore::valuesArrived);
    gate->release();
    ASSERT_TRUE(arrived.wait(5000));
    EXPECT_TRUE(store.isRead());
    EXPECT_EQ(arrived.front().front().toStringList(), QStringList({ QStringLiteral("appearance") }));
    EXPECT_EQ(store.value(QStringLiteral("appearance")).toString(), QStringLiteral("Dark"));
    EXPECT_EQ(store.value(QStringLiteral("pace")).toInt(), 150);
    ASSERT_TRUE(store.waitForWrites());
    const QSettings file(path(), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("appearance")).toString(), QStringLiteral("Dark"));
    EXPECT_EQ(file.value(QStringLiteral("pace")).toInt(), 150);
}

// A settings file that never answers holds neither the start beyond the bound nor the end:
// the store goes, its thread is left to end with the process.
TEST_F(SettingsStoreTest, NothingWaitsAtTheEndForAFileThatNeverAnswers)
{
    // In a process of its own: on failure it hangs there, and the alarm ends it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto endWhileTheFileStalls = [this] {
        auto gate = std::make_shared<std::counting_semaphore<>>(0);
        alarm(30);
        {
            SettingsStore store(stalledOpener(gate), std::chrono::milliseconds(10));
            store.setValue(QStringLiteral("pace"), 150);
            EXPECT_FALSE(store.waitForWrites(std::chrono::milliseconds(10)));
        }
        endProgram(0);
    };
    EXPECT_EXIT(endWhileTheFileStalls(), ::testing::ExitedWithCode(0), "");
}
