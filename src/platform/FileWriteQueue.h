#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kestrion {

// The threads that write the document machinery's files, so that the window never waits on
// storage: sermons live on sticks and shares that are slow or stop answering. Jobs are posted
// to lanes, one for each file: a lane's jobs run one at a time in the order they were posted,
// on a thread of the lane's own while it has any, so a file whose storage stops answering holds
// its own lane and one thread, never another lane. Each job has a landing, run on the main
// thread once the job is done, on a later turn of the main thread's loop (or within the waits
// below); a lane's landings come in the order of its jobs. A job holds copies of what it
// writes, never the caller's objects.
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
    // with the process, and the jobs behind it are dropped.
    ~FileWriteQueue() override;
    FileWriteQueue(const FileWriteQueue&) = delete;
    FileWriteQueue& operator=(const FileWriteQueue&) = delete;

    // For tests: each job runs and lands at once, on the caller, before post() returns.
    void setRunsOnCallingThread(bool runsOnCallingThread);

    // The label names what the job writes, for telling the user while it waits or runs.
    void post(const QString& lane, const QString& label, Work work, Landing landing);
    // A job whose outcome its landing takes.
    template <typename Outcome>
    void post(const QString& lane, const QString& label, std::function<Outcome()> work,
        std::function<void(const Outcome&)> landing)
    {
        auto outcome = std::make_shared<std::optional<Outcome>>();
        post(
            lane, label, [work = std::move(work), outcome] { *outcome = work(); },
            [landing = std::move(landing), outcome] { landing(**outcome); });
    }

    // Nothing waits, runs, or is done and has not landed.
    bool isIdle() const;
    // What each lane's job under way writes, else its next one's.
    QStringList pendingLabels() const;
    // Runs the landings of the jobs done so far.
    void land();
    // Waits up to the bound, without an event loop, landing what is done meanwhile, until
    // isDone() holds (checked after each landing); true when it does.
    bool waitUntil(const std::function<bool()>& isDone, std::chrono::milliseconds bound = waitBound);
    // waitUntil() every job, also those that landings post meanwhile, has landed.
    bool waitUntilIdle(std::chrono::milliseconds bound = waitBound);

private:
    struct State;

    static void run(const std::shared_ptr<State>& state, const QString& lane);

    // Shared with the threads, which may outlive the queue when a write never returns.
    std::shared_ptr<State> m_state;
    // By job, of those not yet landed.
    std::map<quint64, Landing> m_landings;
    quint64 m_lastJob = 0;
    bool m_runsOnCallingThread = false;
};

} // namespace kestrion
