#pragma once

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <semaphore>
#include <utility>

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

    // answer gives what a call for the path returns once it answers; what else the call is
    // given is handed on to it.
    template <typename... Rest>
    std::function<Answer(const QString&, Rest...)> with(std::function<Answer(const QString&, Rest...)> answer) const
    {
        return [state = state, answer = std::move(answer)](const QString& path, Rest... rest) {
            ++state->calls;
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++state->onMainThread;
            else if (path.contains(u"stalled")) {
                ++state->stalled;
                state->release.acquire();
            }
            return answer(path, std::forward<Rest>(rest)...);
        };
    }
    template <typename... Rest>
    std::function<Answer(const QString&, Rest...)> with(Answer (*answer)(const QString&, Rest...)) const
    {
        return with(std::function<Answer(const QString&, Rest...)>(answer));
    }
    std::function<Answer(const QString&)> with(std::function<Answer(const QString&)> answer) const
    {
        return with<>(std::move(answer));
    }

    std::shared_ptr<State> state = std::make_shared<State>();
};

} // namespace kestrion::test
