/*
 * Gives typed preferences over a SettingsStore. Getters read the stored value leniently and fall
 * back to a default. Setters write only when the stored value differs, then emit changed. The
 * shared instance's store opens the user's settings with openUserSettings and records any reason
 * they stay in memory in a StorageProblem, which it shares with the Preferences object.
 */
#include "platform/Preferences.h"

#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cmath>
#include <mutex>

namespace kestrion {

// The store's thread writes the text and the main thread reads it, so it is touched only under the
// mutex.
struct Preferences::StorageProblem {
    std::mutex mutex;
    QString text;
};

Preferences::Preferences(std::unique_ptr<SettingsStore> store, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
{
    Q_ASSERT(m_store);
    // Values the store reads late are announced key by key, like a setter's write.
    connect(m_store.get(), &SettingsStore::valuesArrived, this, [this](const QStringList& keys) {
        for (const QString& key : keys)
            Q_EMIT changed(key);
    });
}

Preferences::~Preferences() = default;

Preferences& Preferences::shared()
{
    // Created by the first call only; function-local static initialization makes a concurrent
    // first call wait for it.
    static Preferences* const instance = [] {
        auto problem = std::make_shared<StorageProblem>();
        // Runs wherever the store opens its settings; it records the reason, which stays empty
        // when the file could be prepared.
        auto* preferences = new Preferences(std::make_unique<SettingsStore>([problem] {
            QString why;
            std::unique_ptr<QSettings> settings = openUserSettings(&why);
            const std::lock_guard lock(problem->mutex);
            problem->text = why;
            return settings;
        }));
        preferences->m_storageProblem = problem;
        return preferences;
    }();
    return *instance;
}

QString Preferences::storageProblem() const
{
    // Empty both when there is no problem and when the settings have not been opened yet.
    if (!m_storageProblem)
        return {};
    const std::lock_guard lock(m_storageProblem->mutex);
    return m_storageProblem->text;
}

std::unique_ptr<QSettings> Preferences::openUserSettings(QString* problem)
{
    auto settings = std::make_unique<QSettings>();
    // QSettings replaces its file keeping the file's mode, and makes a missing folder under the
    // umask: both are made first, the file 0600 from its open.
    const QString file = settings->fileName();
    const QString folder = QFileInfo(file).absolutePath();
    // The file lies in a folder named after the organization, as QSettings() names it, in the
    // folder all programs share.
    const QString organization = !QCoreApplication::organizationName().isEmpty()
        ? QCoreApplication::organizationName()
        : QCoreApplication::organizationDomain();
    // With no organization name or domain, the file lies directly in the shared folder, which is
    // left as it is; only the file is prepared.
    const bool isOwnFolder = !organization.isEmpty();
    // Example: a file at <shared>/Org/App.conf gives folder <shared>/Org and shared folder
    // <shared>.
    const QString shared = isOwnFolder ? QFileInfo(folder).absolutePath() : folder;
    QString why;
    // Either failure returns before QSettings touches the disk; the reason goes to problem only
    // when the caller gave one.
    if ((isOwnFolder && !makePrivateFolder(folder, &why)) || !preparePrivateFile(file, &why)) {
        if (problem)
            *problem = why;
        // Kept in memory only: never written into a place someone else may have chosen.
        return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    }
    // The file dialogs keep the folders last visited in Qt's own settings beside ours.
    preparePrivateFile(QDir(shared).filePath(QStringLiteral("QtProject.conf")));
    // Whether Qt's own file could be prepared does not change the result.
    return settings;
}

std::optional<qint64> Preferences::storedInteger(const QString& key) const
{
    const QVariant value = m_store->value(key);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 result = value.toLongLong(&ok);
    if (ok)
        return result;
    // INI files hand back every number as text; "120.0" is still a whole number.
    const double asDouble = value.toDouble(&ok);
    // The bounds keep the cast within qint64. Example: "120.0" gives 120, "120.7" truncates to
    // 120, and 1e19 gives nothing.
    if (ok && std::isfinite(asDouble) && asDouble >= -9.0e18 && asDouble <= 9.0e18)
        return static_cast<qint64>(asDouble);
    return std::nullopt;
}

std::optional<double> Preferences::storedDouble(const QString& key) const
{
    const QVariant value = m_store->value(key);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const double result = value.toDouble(&ok);
    // NaN and infinities read as absent, so callers fall back to their default.
    if (ok && std::isfinite(result))
        return result;
    return std::nullopt;
}

std::optional<bool> Preferences::storedBool(const QString& key) const
{
    const QVariant value = m_store->value(key);
    if (!value.isValid())
        return std::nullopt;
    // Text such as "yes" or "on" gives nothing; case is ignored for the four words accepted.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // INI files hand back text; only a clear answer counts.
    const QString text = value.toString().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

std::optional<QString> Preferences::storedText(const QString& key) const
{
    const QVariant value = m_store->value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

double Preferences::deliverySetting(const QString& key, double fallback, Range range) const
{
    const std::optional<double> stored = storedDouble(key);
    // Example: with range 12 to 24, a stored 30 or a non-number reads as the default 15, and a
    // stored 20 as 20.
    return stored && range.contains(*stored) ? *stored : fallback;
}

bool Preferences::write(const QString& key, const QVariant& value)
{
    m_store->setValue(key, value);
    Q_EMIT changed(key);
    return true;
}

AppAppearance Preferences::appearance() const
{
    return appAppearanceFromRawValue(m_store->value(appearanceKey).toString()).value_or(AppAppearance::System);
}

bool Preferences::setAppearance(AppAppearance appearance)
{
    const QString raw = rawValue(appearance);
    // Compares the stored text, not the parsed appearance, so an unreadable stored value is
    // overwritten even when it already reads as the appearance asked for.
    if (storedText(appearanceKey) == raw)
        return false;
    return write(appearanceKey, raw);
}

qint64 Preferences::readingPaceWPM() const
{
    return storedInteger(readingPaceWPMKey).value_or(defaultReadingPaceWPM);
}

bool Preferences::setReadingPaceWPM(qint64 wordsPerMinute)
{
    // A missing key compares unequal to any number, so the first set writes; a stored "120.0"
    // equals 120 and is left alone.
    if (storedInteger(readingPaceWPMKey) == wordsPerMinute)
        return false;
    return write(readingPaceWPMKey, wordsPerMinute);
}

qint64 Preferences::usableReadingPaceWPM() const
{
    return usableReadingPaceWPM(readingPaceWPM());
}

qint64 Preferences::usableReadingPaceWPM(qint64 storedWordsPerMinute)
{
    return storedWordsPerMinute < 1 ? defaultReadingPaceWPM : storedWordsPerMinute;
}

QString Preferences::columnWidths() const
{
    return storedText(columnWidthsKey).value_or(QString());
}

bool Preferences::setColumnWidths(const QString& widths)
{
    if (storedText(columnWidthsKey) == widths)
        return false;
    return write(columnWidthsKey, widths);
}

double Preferences::deliveryFontSize() const
{
    return deliverySetting(deliveryFontSizeKey, defaultDeliveryFontSize, deliveryFontSizeRange);
}

bool Preferences::setDeliveryFontSize(double size)
{
    // A NaN or infinite size is refused without writing; a value outside the range is still
    // stored, and the getter reads it as the default.
    if (!std::isfinite(size) || storedDouble(deliveryFontSizeKey) == size)
        return false;
    return write(deliveryFontSizeKey, size);
}

double Preferences::deliveryLineSpacing() const
{
    return deliverySetting(deliveryLineSpacingKey, defaultDeliveryLineSpacing, deliveryLineSpacingRange);
}

bool Preferences::setDeliveryLineSpacing(double spacing)
{
    if (!std::isfinite(spacing) || storedDouble(deliveryLineSpacingKey) == spacing)
        return false;
    return write(deliveryLineSpacingKey, spacing);
}

double Preferences::deliveryTextWidth() const
{
    return deliverySetting(deliveryTextWidthKey, defaultDeliveryTextWidth, deliveryTextWidthRange);
}

bool Preferences::setDeliveryTextWidth(double width)
{
    if (!std::isfinite(width) || storedDouble(deliveryTextWidthKey) == width)
        return false;
    return write(deliveryTextWidthKey, width);
}

qint64 Preferences::deliveryWPM() const
{
    return storedInteger(deliveryWPMKey).value_or(defaultDeliveryWPM);
}

bool Preferences::setDeliveryWPM(qint64 wordsPerMinute)
{
    if (storedInteger(deliveryWPMKey) == wordsPerMinute)
        return false;
    return write(deliveryWPMKey, wordsPerMinute);
}

bool Preferences::deliveryFullscreen() const
{
    return storedBool(deliveryFullscreenKey).value_or(defaultDeliveryFullscreen);
}

bool Preferences::setDeliveryFullscreen(bool enabled)
{
    // A stored value that reads as absent, such as "yes", is rewritten by either choice.
    if (storedBool(deliveryFullscreenKey) == enabled)
        return false;
    return write(deliveryFullscreenKey, enabled);
}

} // namespace kestrion
