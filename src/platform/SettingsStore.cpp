/*
 * Keeps settings in a hash on the store's thread and hands each change to a worker thread that
 * alone owns the QSettings object. The constructor starts that thread, which opens and reads the
 * file, and waits up to readBound for the read; when it comes later, the thread queues takeValues
 * to the store instead. setValue and remove update the hash and queue a write under the shared
 * mutex; the thread takes every queued write in one pass and syncs. The destructor asks the thread
 * to stop, waits up to writeBound, then joins or detaches it.
 */
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QEvent>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace kestrion {

struct SettingsStore::State {
    struct Write {
        QString key;
        // None: the key is removed.
        std::optional<QVariant> value;
    };

    std::mutex mutex;
    // The thread waits on this for writes, the store on done for the read and the writes.
    std::condition_variable wake;
    std::condition_variable done;
    std::deque<Write> waiting;
    // posted counts writes queued; written is the posted count that the last finished sync
    // covered. After three posts and one pass, both are 3, and waitForWrites returns true.
    quint64 posted = 0;
    quint64 written = 0;
    // Set by the thread only when the read is on time; the constructor moves it out and resets it.
    std::optional<QHash<QString, QVariant>> read;
    // The store went on without the read: it is handed to the receiver when it comes.
    bool isReadLate = false;
    bool isStopping = false;
    bool hasExited = false;
    // Cleared by the destructor under the mutex, so a late read never queues a call to a store
    // that is gone.
    SettingsStore* receiver = nullptr;
};

namespace {

QHash<QString, QVariant> valuesOf(QSettings* settings)
{
    QHash<QString, QVariant> values;
    if (!settings)
        return values;
    const QStringList keys = settings->allKeys();
    for (const QString& key : keys)
        values.insert(key, settings->value(key));
    return values;
}

} // namespace

SettingsStore::SettingsStore(Opener open, std::chrono::milliseconds readBound, QObject* parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
{
    m_state->receiver = this;
    m_thread = std::thread([state = m_state, open = std::move(open)] {
        // Made, used and destroyed on this thread only.
        std::unique_ptr<QSettings> settings = open();
        QHash<QString, QVariant> values = valuesOf(settings.get());
        std::unique_lock lock(state->mutex);
        // Decided under the mutex that the constructor's wait also holds, so the read goes either
        // to the constructor or, through isReadLate, to takeValues, never to both and never to
        // neither.
        if (!state->isReadLate) {
            state->read = std::move(values);
        } else if (SettingsStore* receiver = state->receiver) {
            QMetaObject::invokeMethod(
                receiver, [receiver, values = std::move(values)] { receiver->takeValues(values); },
                Qt::QueuedConnection);
        }
        state->done.notify_all();
        for (;;) {
            // Stopping waits until the queue is empty, so writes posted before the destructor
            // still reach the file.
            state->wake.wait(lock, [&state] { return state->isStopping || !state->waiting.empty(); });
            if (state->waiting.empty())
                break;
            // Every write waiting so far, in one replacement of the file.
            std::deque<State::Write> writes;
            writes.swap(state->waiting);
            // Read together with the swap under the lock, so written never counts a write posted
            // after this batch was taken.
            const quint64 posted = state->posted;
            // Unlocked while the disk is touched, so posts and waits on the store's side are not
            // held up by a slow file.
            lock.unlock();
            if (settings) {
                for (const State::Write& write : writes) {
                    if (write.value)
                        settings->setValue(write.key, *write.value);
                    else
                        settings->remove(write.key);
                }
                settings->sync();
                // The update QSettings asks of this thread's loop, which it has not: synced already.
                QCoreApplication::removePostedEvents(settings.get(), QEvent::UpdateRequest);
            }
            writes.clear();
            lock.lock();
            state->written = posted;
            state->done.notify_all();
        }
        // Destroyed outside the lock, as destroying QSettings may touch the file again.
        lock.unlock();
        settings.reset();
        lock.lock();
        state->hasExited = true;
        state->done.notify_all();
    });
    std::unique_lock lock(m_state->mutex);
    if (m_state->done.wait_for(lock, readBound, [this] { return m_state->read.has_value(); })) {
        m_values = std::move(*m_state->read);
        m_state->read.reset();
        m_isRead = true;
    } else {
        // Set under the same lock the thread checks, so the thread then hands the values to
        // takeValues.
        m_state->isReadLate = true;
    }
}

SettingsStore::SettingsStore(const QString& fileName, QSettings::Format format)
    : SettingsStore([fileName, format] { return std::make_unique<QSettings>(fileName, format); })
{
}

SettingsStore::~SettingsStore()
{
    bool hasExited = false;
    {
        std::unique_lock lock(m_state->mutex);
        m_state->receiver = nullptr;
        m_state->isStopping = true;
        m_state->wake.notify_all();
        hasExited = m_state->done.wait_for(lock, writeBound, [this] { return m_state->hasExited; });
    }
    if (hasExited)
        m_thread.join();
    else
        // Stuck on a file that does not answer: it ends with the process.
        m_thread.detach();
}

QVariant SettingsStore::value(const QString& key) const
{
    return m_values.value(key);
}

void SettingsStore::setValue(const QString& key, const QVariant& value)
{
    m_values.insert(key, value);
    post(key, value);
}

void SettingsStore::remove(const QString& key)
{
    m_values.remove(key);
    post(key, QVariant());
}

void SettingsStore::post(const QString& key, const QVariant& value)
{
    m_writtenKeys.insert(key);
    {
        const std::lock_guard lock(m_state->mutex);
        // An invalid value means removal, so setValue with an invalid QVariant also removes the
        // key from the file.
        m_state->waiting.push_back({ key, value.isValid() ? std::optional(value) : std::nullopt });
        ++m_state->posted;
    }
    m_state->wake.notify_one();
}

bool SettingsStore::waitForWrites(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_state->mutex);
    // True at once when nothing has been posted, as both counts are 0.
    return m_state->done.wait_for(lock, bound, [this] { return m_state->written == m_state->posted; });
}

void SettingsStore::takeValues(const QHash<QString, QVariant>& values)
{
    m_isRead = true;
    QStringList keys;
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
        // A key written here since the store was made keeps the store's value over the file's
        // older one.
        if (m_writtenKeys.contains(value.key()))
            continue;
        m_values.insert(value.key(), value.value());
        keys.append(value.key());
    }
    if (!keys.isEmpty())
        Q_EMIT valuesArrived(keys);
}

} // namespace kestrion
