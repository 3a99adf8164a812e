#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace kestrion {

// Stored settings, kept in memory on the main thread and written to their file on a thread of
// their own. Reading and writing a value touch no storage, so a home folder whose disk is slow
// or stalled holds no key or click: QSettings alone would replace its file and sync it, with
// its lock, on the main thread's loop after every change.
//
// The file is opened and read on the store's thread, and the store waits a short bound for it
// as it is made. Read later than that, its values arrive then for every key not written
// meanwhile (valuesArrived). Writes reach the file in the order made, those made close
// together in one replacement of the file; going, the store waits a short bound for the last.
// A file stuck beyond it keeps its thread, which ends with the process.
class SettingsStore : public QObject {
    Q_OBJECT
public:
    // Makes the settings the store reads and writes. Runs on the store's thread.
    using Opener = std::function<std::unique_ptr<QSettings>()>;

    static constexpr std::chrono::milliseconds defaultReadBound { 1000 };
    // How long the end waits for the last write.
    static constexpr std::chrono::milliseconds writeBound { 2000 };

    explicit SettingsStore(
        Opener open, std::chrono::milliseconds readBound = defaultReadBound, QObject* parent = nullptr);
    // The settings in a file of that format.
    explicit SettingsStore(const QString& fileName, QSettings::Format format = QSettings::IniFormat);
    ~SettingsStore() override;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Invalid when the key holds nothing.
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Whether the file has been read, within the bound or since.
    bool isRead() const { return m_isRead; }
    // Waits up to the bound, without an event loop, for every write made so far to reach the
    // file; true when it has.
    bool waitForWrites(std::chrono::milliseconds bound = writeBound);

Q_SIGNALS:
    // The file was read after the bound: these keys now hold what it had.
    void valuesArrived(const QStringList& keys);

private:
    struct State;

    void takeValues(const QHash<QString, QVariant>& values);
    void post(const QString& key, const QVariant& value);

    // Shared with the thread, which outlives the store when the file never answers.
    std::shared_ptr<State> m_state;
    std::thread m_thread;
    QHash<QString, QVariant> m_values;
    // Keys written here since the store was made: a late read leaves them alone.
    QSet<QString> m_writtenKeys;
    bool m_isRead = false;
};

} // namespace kestrion
