#pragma once

#include "platform/DetachedThreads.h"
#include "platform/SettingsStore.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace kestrion {

// The recently used files, most recent first, by canonical path, kept in the settings under
// "recentDocuments". The list is the paths it stores: reading and changing it touches no
// file, since any of them may lie on a share that stopped answering. Whether each file still
// exists is looked up off the main thread, and those found gone leave the list then.
class RecentDocuments : public QObject {
    Q_OBJECT
public:
    static inline const QString settingsKey = QStringLiteral("recentDocuments");
    static constexpr qsizetype maximumCount = 10;
    // Whether a file exists at the path. Runs on a thread of its own and may block.
    using Lookup = std::function<bool(const QString& path)>;

    // The settings must outlive this object.
    explicit RecentDocuments(SettingsStore& settings, QObject* parent = nullptr);
    ~RecentDocuments() override;

    QStringList paths() const;
    // Moves the file, given by its canonical path, to the front.
    void add(const QString& canonicalPath);
    void remove(const QString& path);
    void clear();

    // Looks up whether each listed file still exists; a file not found leaves the list when
    // the answer comes. A path still being looked up is not looked up again meanwhile.
    void checkPaths();
    // Tests put their own in; the default asks whether a file is there.
    void setLookup(Lookup lookup) { m_lookup = std::move(lookup); }

Q_SIGNALS:
    // Files found gone left the list.
    void pathsDropped();
    // The stored list was read late, after the store went on without it.
    void pathsRead();

private:
    QStringList storedPaths() const;
    void answer(const QString& path, bool exists);

    SettingsStore& m_settings;
    Lookup m_lookup;
    // Paths being looked up; false once the path was added again meanwhile, whose answer
    // may be older than the file now there.
    QHash<QString, bool> m_checking;
    DetachedThreads m_threads;
};

} // namespace kestrion
