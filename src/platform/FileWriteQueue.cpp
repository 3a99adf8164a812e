#include "platform/FileWriteQueue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>

namespace kestrion {

struct FileWriteQueue::State {
    struct Job {
        quint64 id = 0;
        QString label;
        Work work;
    };
    struct Lane {
        std::deque<Job> waiting;
        // The label of the job under way; empty between jobs.
        QString running;
    };

    std::mutex mutex;
    // Told when a job is done and when a thread ends.
    std::condition_variable done;
    // Only lanes with jobs waiting or under way; each has one thread while it is here.
    std::map<QString, Lane> lanes;
    // Jobs done and not yet taken for landing, in the order they were done.
    std::deque<quint64> finished;
    int threads = 0;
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
    std::deque<State::Job> dropped;
    std::unique_lock lock(m_state->mutex);
    m_state->receiver = nullptr;
    if (m_state->done.wait_for(lock, waitBound, [this] { return m_state->threads == 0; }))
        return;
    // Stuck in a write that does not return: it ends with the process, nothing after it runs.
    for (auto& [name, lane] : m_state->lanes) {
        std::move(lane.waiting.begin(), lane.waiting.end(), std::back_inserter(dropped));
        lane.waiting.clear();
    }
    lock.unlock();
}

void FileWriteQueue::setRunsOnCallingThread(bool runsOnCallingThread)
{
    m_runsOnCallingThread = runsOnCallingThread;
}

void FileWriteQueue::post(const QString& lane, const QString& label, Work work, Landing landing)
{
    if (m_runsOnCallingThread) {
        work();
        landing();
        return;
    }
    const quint64 id = ++m_lastJob;
    m_landings.emplace(id, std::move(landing));
    const std::lock_guard lock(m_state->mutex);
    const auto [place, isNew] = m_state->lanes.try_emplace(lane);
    place->second.waiting.push_back({ id, label, std::move(work) });
    if (!isNew)
        return;
    // Detached: a thread stuck in a write must not hold the end of the program. It holds the
    // state, never the queue.
    ++m_state->threads;
    std::thread([state = m_state, lane] { run(state, lane); }).detach();
}

void FileWriteQueue::run(const std::shared_ptr<State>& state, const QString& name)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        State::Lane& lane = state->lanes.at(name);
        if (lane.waiting.empty()) {
            state->lanes.erase(name);
            break;
        }
        State::Job job = std::move(lane.waiting.front());
        lane.waiting.pop_front();
        lane.running = job.label;
        lock.unlock();
        job.work();
        job.work = {};
        lock.lock();
        // Looked up again: other lanes came and went meanwhile.
        state->lanes.at(name).running.clear();
        state->finished.push_back(job.id);
        if (state->receiver && !state->isLandingPosted) {
            state->isLandingPosted = true;
            FileWriteQueue* receiver = state->receiver;
            QMetaObject::invokeMethod(
                receiver, [receiver] { receiver->land(); }, Qt::QueuedConnection);
        }
        state->done.notify_all();
    }
    --state->threads;
    state->done.notify_all();
}

bool FileWriteQueue::isIdle() const
{
    return m_landings.empty();
}

QStringList FileWriteQueue::pendingLabels() const
{
    QStringList labels;
    const std::lock_guard lock(m_state->mutex);
    for (const auto& [name, lane] : m_state->lanes) {
        if (!lane.running.isEmpty())
            labels.append(lane.running);
        else if (!lane.waiting.empty())
            labels.append(lane.waiting.front().label);
    }
    return labels;
}

void FileWriteQueue::land()
{
    for (;;) {
        quint64 id = 0;
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->isLandingPosted = false;
            if (m_state->finished.empty())
                return;
            id = m_state->finished.front();
            m_state->finished.pop_front();
        }
        // A landing may run a dialog whose loop lands the next ones: each is taken off first.
        const auto place = m_landings.find(id);
        Landing landing = std::move(place->second);
        m_landings.erase(place);
        landing();
    }
}

bool FileWriteQueue::waitUntil(const std::function<bool()>& isDone, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        land();
        if (isDone())
            return true;
        std::unique_lock lock(m_state->mutex);
        if (!m_state->done.wait_until(lock, deadline, [this] { return !m_state->finished.empty(); })) {
            lock.unlock();
            land();
            return isDone();
        }
    }
}

bool FileWriteQueue::waitUntilIdle(std::chrono::milliseconds bound)
{
    return waitUntil([this] { return isIdle(); }, bound);
}

} // namespace kestrion
