/*
 * Keeps a list of absolute paths in the settings store and checks in the background whether each
 * one still names a file. paths reads the stored list, keeping absolute, distinct entries up to
 * maximumCount; add and remove rewrite the stored list. checkPaths starts one lookup for each
 * listed path not already in m_checking. answer drops a path only if the file was not found, the
 * path was not added again meanwhile, and it is still stored.
 */
#include "platform/RecentDocuments.h"

#include <QDir>
#include <QFileInfo>

namespace kestrion {

RecentDocuments::RecentDocuments(SettingsStore& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_lookup([](const QString& path) { return QFileInfo(path).isFile(); })
    , m_threads(this)
{
    // valuesArrived may bring many keys; only this list's key is passed on as pathsRead.
    connect(&m_settings, &SettingsStore::valuesArrived, this, [this](const QStringList& keys) {
        if (keys.contains(settingsKey))
            Q_EMIT pathsRead();
    });
}

RecentDocuments::~RecentDocuments() = default;

QStringList RecentDocuments::storedPaths() const
{
    // Outside input: anything may be stored there.
    const QVariant value = m_settings.value(settingsKey);
    // A stored value that cannot become a string list reads as an empty list.
    return value.canConvert<QStringList>() ? value.toStringList() : QStringList();
}

QStringList RecentDocuments::paths() const
{
    QStringList result;
    for (const QString& path : storedPaths()) {
        // Relative paths and repeats are skipped and do not count toward the cap: stored [/a, /a,
        // /b] gives [/a, /b].
        if (QDir::isAbsolutePath(path) && !result.contains(path))
            result.append(path);
        if (result.size() == maximumCount)
            break;
    }
    return result;
}

void RecentDocuments::add(const QString& canonicalPath)
{
    if (!QDir::isAbsolutePath(canonicalPath))
        return;
    // A lookup already running for this path may be older than the file now there, so its answer
    // is marked stale.
    if (const auto checking = m_checking.find(canonicalPath); checking != m_checking.end())
        *checking = false;
    // Built from the filtered list, so adding also clears relative paths and repeats out of the
    // store.
    QStringList list = paths();
    list.removeAll(canonicalPath);
    list.prepend(canonicalPath);
    while (list.size() > maximumCount)
        list.removeLast();
    m_settings.setValue(settingsKey, list);
}

void RecentDocuments::remove(const QString& path)
{
    QStringList list = storedPaths();
    // Works on the unfiltered stored list and writes only when something was removed.
    if (list.removeAll(path) > 0)
        m_settings.setValue(settingsKey, list);
}

void RecentDocuments::clear()
{
    m_settings.remove(settingsKey);
}

void RecentDocuments::checkPaths()
{
    for (const QString& path : paths()) {
        if (m_checking.contains(path))
            continue;
        // The lambda captures the lookup by value, so a later setLookup does not change a lookup
        // already running.
        const bool started = m_threads.run<bool>(
            DetachedThreads::Priority::Background, [lookup = m_lookup, path] { return lookup(path); },
            [this, path](bool exists) { answer(path, exists); });
        // A path is marked only when its thread started, so a start that failed is tried again on
        // the next call.
        if (started)
            m_checking.insert(path, true);
    }
}

void RecentDocuments::answer(const QString& path, bool exists)
{
    // take removes the entry, so a later checkPaths may look the path up again.
    const bool isCurrent = m_checking.take(path);
    if (exists || !isCurrent || !storedPaths().contains(path))
        return;
    remove(path);
    Q_EMIT pathsDropped();
}

} // namespace kestrion
