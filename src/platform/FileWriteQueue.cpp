#include "platform/FileWriteQueue.h"

#include <condition_variable>
#include <mutex>

namespace kestrion {

struct FileWriteQueue::State {
    struct Job {
        QString label;
        Work work;
    };

    std::mutex mutex;
    // The thread waits on this for work, the main thread on done for jobs to finish.
    std::condition_variable wake;
    std::condition_variable done;
    std::deque<Job> waiting;
    QString running;
    bool isRunning = false;
    quint64 finished = 0;
    bool isStopping = false;
    bool hasExited = false;
    bool isLandingPosted = false;
    // Null once the queue is going: nothing is posted to it after that.
    FileWriteQueue* receiver = nullptr;
};

FileWriteQueue::FileWriteQueue(QObject* parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
{
    m_state->receiver = this;
}

FileWriteQueue::~FileWriteQueue()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->receiver = nullptr;
        m_state->isStopping = true;
    }
    m_state->wake.notify_all();
    if (!m_thread.joinable())
        return;
    std::deque<State::Job> dropped;
    bool hasExited = false;
    {
        std::unique_lock lock(m_state->mutex);
        hasExited = m_state->done.wait_for(lock, waitBound, [this] { return m_state->hasExited; });
        if (!hasExited)
            dropped.swap(m_state->waiting);
    }
    if (hasExited)
        m_thread.join();
    else
        // Stuck in a write that does not return: it ends with the process, nothing after it runs.
        m_thread.detach();
}

void FileWriteQueue::setRunsOnCallingThread(bool runsOnCallingThread)
{
    m_runsOnCallingThread = runsOnCallingThread;
}

void FileWriteQueue::post(const QString& label, Work work, Landing landing)
{
    if (m_runsOnCallingThread) {
        work();
        landing();
        return;
    }
    m_landings.push_back(std::move(landing));
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->waiting.push_back({ label, std::move(work) });
    }
    if (!m_thread.joinable())
        m_thread = std::thread([state = m_state] { run(state); });
    m_state->wake.notify_one();
}

void FileWriteQueue::run(const std::shared_ptr<State>& state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&state] { return state->isStopping || !state->waiting.empty(); });
        if (state->waiting.empty())
            break;
        State::Job job = std::move(state->waiting.front());
        state->waiting.pop_front();
        state->running = job.label;
        state->isRunning = true;
        lock.unlock();
        job.work();
        job = {};
        lock.lock();
        state->isRunning = false;
        state->running.clear();
        ++state->finished;
        if (state->receiver && !state->isLandingPosted) {
            state->isLandingPosted = true;
            FileWriteQueue* receiver = state->receiver;
            QMetaObject::invokeMethod(
                receiver, [receiver] { receiver->land(); }, Qt::QueuedConnection);
        }
        state->done.notify_all();
    }
    state->hasExited = true;
    state->done.notify_all();
}

bool FileWriteQueue::isIdle() const
{
    return m_landings.empty();
}

QString FileWriteQueue::pendingLabel() const
{
    const std::lock_guard lock(m_state->mutex);
    if (m_state->isRunning)
        return m_state->running;
    return m_state->waiting.empty() ? QString() : m_state->waiting.front().label;
}

void FileWriteQueue::land()
{
    for (;;) {
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->isLandingPosted = false;
            if (m_landed >= m_state->finished)
                return;
        }
        // A landing may run a dialog whose loop lands the next ones: each is taken off first.
        Landing landing = std::move(m_landings.front());
        m_landings.pop_front();
        ++m_landed;
        landing();
    }
}

bool FileWriteQueue::waitUntilIdle(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        land();
        if (isIdle())
            return true;
        std::unique_lock lock(m_state->mutex);
        if (!m_state->done.wait_until(lock, deadline, [this] { return m_state->finished > m_landed; })) {
            lock.unlock();
            land();
            return isIdle();
        }
    }
}

} // namespace kestrion
