#pragma once

#include "platform/FileWriter.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace kestrion::test {

// Writes as the application does, but holds every write of one file until released, as a
// stick or a share that stops answering would. Called on the writer thread.
class HeldWriter {
public:
    explicit HeldWriter(QString held)
        : m_isHeld([held = std::move(held)](const QString& path) { return path == held; })
    {
    }

    // Holds the writes of every file isHeld names, then writes through next.
    HeldWriter(std::function<bool(const QString& path)> isHeld, FileWriter next)
        : m_isHeld(std::move(isHeld))
        , m_next(std::move(next))
    {
    }

    FileWriter writer()
    {
        return [this](const QString& path, const QByteArray& contents, QString* error) {
            {
                std::unique_lock lock(m_mutex);
                if (m_isHeld(path)) {
                    ++m_entered;
                    m_changed.notify_all();
                    m_changed.wait(lock, [this] { return m_isReleased; });
                    m_written.push_back(contents);
                }
            }
            return m_next(path, contents, error);
        };
    }

    // Until the writer threads are inside that many held writes.
    void waitUntilHolding(int writes = 1)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this, writes] { return m_entered >= writes; });
    }

    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_isReleased = true;
        m_changed.notify_all();
    }

    // What reached the held file, in the order written.
    std::vector<QByteArray> written()
    {
        const std::lock_guard lock(m_mutex);
        return m_written;
    }

private:
    const std::function<bool(const QString& path)> m_isHeld;
    const FileWriter m_next = &writeFileAtomically;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_isReleased = false;
    std::vector<QByteArray> m_written;
};

} // namespace kestrion::test
