#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace kestrion {

// Work that touches storage which may stop answering, each piece on a thread of its own that
// nothing ever waits for: a read that blocks for good holds neither the window nor the end of
// the application (a QThread or a pool is joined when the application object goes). Each
// answer is handed to the receiver on its thread, unless the receiver has gone by then.
class DetachedThreads {
public:
    enum class Priority {
        // The user waits for the answer.
        User,
        // Nobody waits for it: below the window and the work it waits for.
        Background,
    };

    // Made and destroyed by the receiver, on its thread.
    explicit DetachedThreads(QObject* receiver);
    ~DetachedThreads();
    DetachedThreads(const DetachedThreads&) = delete;
    DetachedThreads& operator=(const DetachedThreads&) = delete;

    // Runs work on a new thread and deliver with its result on the receiver's thread. False
    // when no thread could be had; nothing runs then.
    template <typename Result>
    bool run(Priority priority, std::function<Result()> work, std::function<void(Result)> deliver) const
    {
        try {
            std::thread([inbox = m_inbox, priority, work = std::move(work), deliver = std::move(deliver)]() mutable {
                if (priority == Priority::Background)
                    lowerPriority();
                Result result = work();
                const std::lock_guard lock(inbox->mutex);
                if (QObject* receiver = inbox->receiver) {
                    QMetaObject::invokeMethod(
                        receiver,
                        [deliver = std::move(deliver), result = std::move(result)]() mutable {
                            deliver(std::move(result));
                        },
                        Qt::QueuedConnection);
                }
            }).detach();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

private:
    // Where the threads hand their answers in; closed when the receiver goes, after which
    // answers are dropped (those already posted go with the receiver's posted events).
    struct Inbox {
        std::mutex mutex;
        QObject* receiver = nullptr;
    };

    static void lowerPriority();

    std::shared_ptr<Inbox> m_inbox;
};

} // namespace kestrion
