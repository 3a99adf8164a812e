#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace kestrion {

// The one thread that writes the document machinery's files, so that the window never waits
// on storage: sermons live on sticks and shares that are slow or stop answering. Jobs run one
// at a time in the order they were posted. Each has a landing, run on the main thread once the
// job is done, in the same order, on a later turn of the main thread's loop (or within
// waitUntilIdle()). A job holds copies of what it writes, never the caller's objects.
class FileWriteQueue : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void()>;
    using Landing = std::function<void()>;

    // How long closing, quitting and the end of the session wait for a write before saying
    // which file is still being written.
    static constexpr std::chrono::milliseconds waitBound { 2000 };

    explicit FileWriteQueue(QObject* parent = nullptr);
    // Lets what is queued finish for a short bound; a job still stuck after it is left to end
    // with the process.
    ~FileWriteQueue() override;
    FileWriteQueue(const FileWriteQueue&) = delete;
    FileWriteQueue& operator=(const FileWriteQueue&) = delete;

    // For tests: each job runs and lands at once, on the caller, before post() returns.
    void setRunsOnCallingThread(bool runsOnCallingThread);

    // The label names what the job writes, for telling the user while it waits or runs.
    void post(const QString& label, Work work, Landing landing);
    // A job whose outcome its landing takes.
    template <typename Outcome>
    void post(const QString& label, std::function<Outcome()> work, std::function<void(const Outcome&)> landing)
    {
        auto outcome = std::make_shared<std::optional<Outcome>>();
        post(
            label, [work = std::move(work), outcome] { *outcome = work(); },
            [landing = std::move(landing), outcome] { landing(**outcome); });
    }

    // Nothing waits, runs, or is done and has not landed.
    bool isIdle() const;
    // What the job under way writes, else the next one's; empty when none is left to run.
    QString pendingLabel() const;
    // Runs the landings of the jobs done so far.
    void land();
    // Waits up to the bound, without an event loop, for every job to be done and landed,
    // also those that landings post meanwhile. True when the queue is idle.
    bool waitUntilIdle(std::chrono::milliseconds bound = waitBound);

private:
    struct State;

    static void run(const std::shared_ptr<State>& state);

    // Shared with the thread, which may outlive the queue when a write never returns.
    std::shared_ptr<State> m_state;
    std::thread m_thread;
    // In the order posted; the first ones are those the thread has done.
    std::deque<Landing> m_landings;
    quint64 m_landed = 0;
    bool m_runsOnCallingThread = false;
};

} // namespace kestrion
