#include "platform/FileWriteQueue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

using namespace kestrion;

namespace {

// A write that does not return until it is let go, as on storage that stopped answering.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_isEntered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_isOpen; });
    }

    void waitUntilEntered()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_isEntered; });
    }

    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_isOpen = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_isEntered = false;
    bool m_isOpen = false;
};

// One file's lane stuck: another lane's jobs run and land meanwhile, and each lane's
// landings come in the order its jobs were posted.
TEST(FileWriteQueueTest, AStuckLaneHoldsOnlyItsOwnJobs)
{
    FileWriteQueue queue;
    const auto gate = std::make_shared<Gate>();
    std::vector<QString> landed;
    const auto post = [&](const QString& lane, const QString& job, std::function<void()> work) {
        queue.post(lane, job, std::move(work), [&landed, job] { landed.push_back(job); });
    };
    post(QStringLiteral("stalled.md"), QStringLiteral("stalled 1"), [gate] { gate->wait(); });
    post(QStringLiteral("stalled.md"), QStringLiteral("stalled 2"), [] {});
    post(QStringLiteral("local.md"), QStringLiteral("local 1"), [] {});
    post(QStringLiteral("local.md"), QStringLiteral("local 2"), [] {});
    gate->waitUntilEntered();

    EXPECT_TRUE(queue.waitUntil([&] { return landed.size() == 2; }));
    EXPECT_EQ(landed, (std::vector<QString> { QStringLiteral("local 1"), QStringLiteral("local 2") }));
    EXPECT_EQ(queue.pendingLabels(), QStringList { QStringLiteral("stalled 1") });
    EXPECT_FALSE(queue.isIdle());

    gate->open();
    EXPECT_TRUE(queue.waitUntilIdle());
    EXPECT_EQ(landed,
        (std::vector<QString> { QStringLiteral("local 1"), QStringLiteral("local 2"), QStringLiteral("stalled 1"),
            QStringLiteral("stalled 2") }));
}

// The program may end while a write never returns: the queue goes within its bound and
// leaves that write to end with the process.
TEST(FileWriteQueueTest, TheQueueGoesWithinItsBoundWhileAWriteNeverReturns)
{
    const auto gate = std::make_shared<Gate>();
    std::future<void> gone = std::async(std::launch::async, [gate] {
        FileWriteQueue queue;
        queue.post(
            QStringLiteral("stalled.md"), QStringLiteral("stalled"), [gate] { gate->wait(); }, [] {});
        gate->waitUntilEntered();
    });
    EXPECT_EQ(gone.wait_for(5 * FileWriteQueue::waitBound), std::future_status::ready);
    gate->open();
    gone.wait();
}

} // namespace
