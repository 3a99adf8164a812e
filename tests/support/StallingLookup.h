#pragma once

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <semaphore>

namespace kestrion::test {

// Stands in for storage that stops answering: a call for a path that holds "stalled" waits
// until released; the others answer at once. Counts the calls, and those made on the main
// thread, which must never wait for it (they answer at once, so that a fault shows as a
// count, not as a hang).
template <typename Answer> struct Stalling {
    struct State {
        std::counting_semaphore<> release { 0 };
        std::atomic_int stalled = 0;
        std::atomic_int calls = 0;
        std::atomic_int onMainThread = 0;
    };

    // answer gives what a call for the path returns once it answers.
    std::function<Answer(const QString&)> with(std::function<Answer(const QString&)> answer) const
    {
        return [state = state, answer = std::move(answer)](const QString& path) {
            ++state->calls;
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++state->onMainThread;
            else if (path.contains(u"stalled")) {
                ++state->stalled;
                state->release.acquire();
            }
            return answer(path);
        };
    }

    std::shared_ptr<State> state = std::make_shared<State>();
};

} // namespace kestrion::test
