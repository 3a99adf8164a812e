/*
 * Checks Preferences, built over a SettingsStore on an INI file in a fresh temporary folder. With
 * nothing stored, each getter gives its default. Each setter writes its value under its own key as
 * text that a new object reads back, and emits changed with the key's name only for a real change.
 * Values that cannot be read, are not finite, or lie outside the range the delivery controls offer
 * read as the default, and a value a slow store reads late arrives as a change. Last,
 * openUserSettings keeps the settings file at 0600 and its folder at 0700, and writes nothing
 * through a link.
 */
#include "platform/Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <semaphore>

#include <sys/stat.h>

using namespace kestrion;

namespace {

// Each test gets its own temporary folder, so nothing stored in one test is seen by another.
class PreferencesTest : public ::testing::Test {
protected:
    // Asserting here ends the test before path() can point into a folder that was never made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }

    // Each call makes a new Preferences with its own SettingsStore on the same prefs.ini, so a
    // test can check what a later start of the program would read.
    std::unique_ptr<Preferences> open() const
    {
        return std::make_unique<Preferences>(std::make_unique<SettingsStore>(path()));
    }

    // Writes raw values as another program (or a hand edit) would.
    void storeRaw(const QString& key, const QVariant& value) const
    {
        // QSettings writes its changes out when it is destroyed, which happens at the end of this
        // call, so a Preferences opened afterwards finds the value in the file.
        QSettings raw(path(), QSettings::IniFormat);
        raw.setValue(key, value);
    }

    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir m_dir;
};

} // namespace

// These numbers are the defaults that the later tests expect whenever a stored value is rejected.
TEST_F(PreferencesTest, EveryKeyHasItsDefaultWhenNothingIsStored)
{
    auto prefs = open();
    EXPECT_EQ(prefs->appearance(), AppAppearance::System);
    EXPECT_EQ(prefs->readingPaceWPM(), 120);
    EXPECT_EQ(prefs->columnWidths(), QString());
    EXPECT_EQ(prefs->deliveryFontSize(), 15.0);
    EXPECT_EQ(prefs->deliveryLineSpacing(), 1.8);
    EXPECT_EQ(prefs->deliveryTextWidth(), 700.0);
    EXPECT_EQ(prefs->deliveryWPM(), 130);
    EXPECT_FALSE(prefs->deliveryFullscreen());
}

TEST_F(PreferencesTest, ValuesAreStoredUnderTheirKeysAndReadBackByANewObject)
{
    {
        // The first Preferences lives only in this block, and its end destroys it, so its writes
        // are in the file before the raw QSettings and the reopened object read it.
        auto prefs = open();
        EXPECT_TRUE(prefs->setAppearance(AppAppearance::Dark));
        EXPECT_TRUE(prefs->setReadingPaceWPM(160));
        EXPECT_TRUE(prefs->setColumnWidths(QStringLiteral("[420,600]")));
        EXPECT_TRUE(prefs->setDeliveryFontSize(18.5));
        EXPECT_TRUE(prefs->setDeliveryLineSpacing(2.2));
        EXPECT_TRUE(prefs->setDeliveryTextWidth(850));
        EXPECT_TRUE(prefs->setDeliveryWPM(150));
        EXPECT_TRUE(prefs->setDeliveryFullscreen(true));
    }
    QSettings raw(path(), QSettings::IniFormat);
    // These raw reads fix the file's format: the appearance as its enum name, the pace as a
    // number, and the column widths as the same string.
    EXPECT_EQ(raw.value("appearance").toString(), "Dark");
    EXPECT_EQ(raw.value("readingPaceWPM").toInt(), 160);
    EXPECT_EQ(raw.value("columnWidths").toString(), "[420,600]");

    auto reopened = open();
    EXPECT_EQ(reopened->appearance(), AppAppearance::Dark);
    EXPECT_EQ(reopened->readingPaceWPM(), 160);
    EXPECT_EQ(reopened->columnWidths(), "[420,600]");
    EXPECT_EQ(reopened->deliveryFontSize(), 18.5);
    EXPECT_EQ(reopened->deliveryLineSpacing(), 2.2);
    EXPECT_EQ(reopened->deliveryTextWidth(), 850.0);
    EXPECT_EQ(reopened->deliveryWPM(), 150);
    EXPECT_TRUE(reopened->deliveryFullscreen());
}

// Six setter calls, of which only the three that change a value return true and signal, so the spy
// holds three entries in call order.
TEST_F(PreferencesTest, ChangedIsEmittedOncePerRealChangeWithTheKey)
{
    auto prefs = open();
    QSignalSpy spy(prefs.get(), &Preferences::changed);
    EXPECT_TRUE(prefs->setReadingPaceWPM(140));
    EXPECT_FALSE(prefs->setReadingPaceWPM(140));
    EXPECT_TRUE(prefs->setDeliveryFullscreen(true));
    EXPECT_FALSE(prefs->setDeliveryFullscreen(true));
    EXPECT_TRUE(prefs->setAppearance(AppAppearance::Light));
    EXPECT_FALSE(prefs->setAppearance(AppAppearance::Light));
    // Asserting the count keeps the at() calls below from reading past the end of the spy's list.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), "readingPaceWPM");
    EXPECT_EQ(spy.at(1).at(0).toString(), "deliveryFullscreen");
    EXPECT_EQ(spy.at(2).at(0).toString(), "appearance");

    // Reopened from the file, where every value is text, equal values are still no change. The
    // file holds them once the first has gone, which waits for its last write.
    prefs.reset();
    auto reopened = open();
    QSignalSpy reopenedSpy(reopened.get(), &Preferences::changed);
    EXPECT_FALSE(reopened->setReadingPaceWPM(140));
    EXPECT_FALSE(reopened->setDeliveryFullscreen(true));
    EXPECT_EQ(reopenedSpy.count(), 0);
}

// Settings read after the start stopped waiting for them reach every window as changes.
TEST_F(PreferencesTest, ValuesReadLateAreChanges)
{
    storeRaw("readingPaceWPM", 160);
    // The factory runs off this thread: if the constructor called it, acquire would block before
    // release is ever reached. The shared pointer keeps the semaphore alive for as long as the
    // factory is.
    auto gate = std::make_shared<std::binary_semaphore>(0);
    Preferences prefs(std::make_unique<SettingsStore>(
        [gate, path = path()] {
            gate->acquire();
            return std::make_unique<QSettings>(path, QSettings::IniFormat);
        },
        std::chrono::milliseconds(0)));
    // A wait of zero makes the store stop waiting at once, so the pace is still the default of 120
    // here, though 160 is in the file.
    EXPECT_EQ(prefs.readingPaceWPM(), 120);
    // The spy exists before the gate opens, so a signal emitted right after the release is caught.
    QSignalSpy spy(&prefs, &Preferences::changed);
    gate->release();
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.front().front().toString(), "readingPaceWPM");
    EXPECT_EQ(prefs.readingPaceWPM(), 160);
}

// "fast" and "dark" both read as the default, but the file does not hold the default. Writing the
// default therefore changes the file and returns true, and afterwards the file holds "System".
TEST_F(PreferencesTest, StoringTheDefaultOverAnUnreadableValueIsAChange)
{
    storeRaw("readingPaceWPM", "fast");
    // Only "Dark" with its capital is read, as the earlier test shows; "dark" is unreadable.
    storeRaw("appearance", "dark");
    auto prefs = open();
    EXPECT_EQ(prefs->readingPaceWPM(), 120);
    EXPECT_EQ(prefs->appearance(), AppAppearance::System);
    EXPECT_TRUE(prefs->setReadingPaceWPM(120));
    EXPECT_TRUE(prefs->setAppearance(AppAppearance::System));
    EXPECT_EQ(prefs->store().value("appearance").toString(), "System");
}

// Each key holds text of the wrong kind: "nan" and "inf" parse as numbers that are not finite, the
// pace is empty, "maybe" is no boolean, and "Sepia" is no appearance.
TEST_F(PreferencesTest, UnreadableStoredValuesReadAsTheDefault)
{
    storeRaw("readingPaceWPM", "fast");
    storeRaw("deliveryFontSize", "big");
    storeRaw("deliveryLineSpacing", "nan");
    storeRaw("deliveryTextWidth", "inf");
    storeRaw("deliveryWPM", QString());
    storeRaw("deliveryFullscreen", "maybe");
    storeRaw("appearance", "Sepia");
    auto prefs = open();
    EXPECT_EQ(prefs->readingPaceWPM(), 120);
    EXPECT_EQ(prefs->deliveryFontSize(), 15.0);
    EXPECT_EQ(prefs->deliveryLineSpacing(), 1.8);
    EXPECT_EQ(prefs->deliveryTextWidth(), 700.0);
    EXPECT_EQ(prefs->deliveryWPM(), 130);
    EXPECT_FALSE(prefs->deliveryFullscreen());
    EXPECT_EQ(prefs->appearance(), AppAppearance::System);
    // Whole numbers written as decimals still count.
    storeRaw("readingPaceWPM", "140.0");
    // The Preferences is a temporary, so the value is read from the file by a new object.
    EXPECT_EQ(open()->readingPaceWPM(), 140);
}

TEST_F(PreferencesTest, AReadingPaceBelowOneIsUsedAsTheDefault)
{
    // A pace of 0 is a number and readable, so it is kept as stored rather than replaced.
    storeRaw("readingPaceWPM", 0);
    auto prefs = open();
    // The plain accessor gives what is stored: the pace menu marks no pace for 0.
    EXPECT_EQ(prefs->readingPaceWPM(), 0);
    // usableReadingPaceWPM puts the default in place of a pace below one. Once a real pace is set,
    // it is given as it is.
    EXPECT_EQ(prefs->usableReadingPaceWPM(), Preferences::defaultReadingPaceWPM);
    prefs->setReadingPaceWPM(100);
    EXPECT_EQ(prefs->usableReadingPaceWPM(), 100);
}

// The ranges are 12 to 24 for the font size, 1.0 to 3.0 for the spacing and 400 to 1000 for the
// width, with both ends included. For example, 11.9 reads as 15, while 12 is kept.
TEST_F(PreferencesTest, DeliverySettingsOutsideTheRangeOnOfferReadAsTheDefault)
{
    struct Case {
        const char* key;
        QVariant stored;
        double read;
    };
    const Case cases[] = {
        { "deliveryFontSize", -5, 15 },
        { "deliveryFontSize", 50, 15 },
        { "deliveryFontSize", 11.9, 15 },
        { "deliveryFontSize", 12, 12 },
        { "deliveryFontSize", 24, 24 },
        { "deliveryFontSize", 15.5, 15.5 },
        { "deliveryLineSpacing", 0.5, 1.8 },
        { "deliveryLineSpacing", 3.1, 1.8 },
        { "deliveryLineSpacing", 1.0, 1.0 },
        { "deliveryLineSpacing", 3.0, 3.0 },
        { "deliveryTextWidth", 20000, 700 },
        { "deliveryTextWidth", -700, 700 },
        { "deliveryTextWidth", 350, 700 },
        { "deliveryTextWidth", 400, 400 },
        { "deliveryTextWidth", 1000, 1000 },
    };
    // Any key other than the first two reads the text width.
    const auto read = [](const Preferences& prefs, const QString& key) {
        return key == "deliveryFontSize"   ? prefs.deliveryFontSize()
            : key == "deliveryLineSpacing" ? prefs.deliveryLineSpacing()
                                           : prefs.deliveryTextWidth();
    };
    // Each case is stored, then read by a new Preferences. The message names the key and the
    // stored value of a case that fails.
    for (const Case& c : cases) {
        storeRaw(c.key, c.stored);
        EXPECT_EQ(read(*open(), c.key), c.read) << c.key << " " << c.stored.toString().toStdString();
    }
    // The pace has no control: any whole number is taken, and one that is none reads as 130.
    storeRaw("deliveryWPM", -30);
    // -30 is kept, while "slow" is not a whole number and gives the default.
    EXPECT_EQ(open()->deliveryWPM(), -30);
    storeRaw("deliveryWPM", "slow");
    EXPECT_EQ(open()->deliveryWPM(), 130);
}

// NaN and infinity are refused: the setters return false and emit nothing, and the font size keeps
// its default of 15.
TEST_F(PreferencesTest, NonFiniteValuesAreNeverStored)
{
    auto prefs = open();
    QSignalSpy spy(prefs.get(), &Preferences::changed);
    EXPECT_FALSE(prefs->setDeliveryFontSize(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(prefs->setDeliveryTextWidth(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(prefs->deliveryFontSize(), 15.0);
}

// The settings list the recent sermons' paths: the user's alone, whatever the umask, also when
// an earlier version left them readable by everyone.
TEST_F(PreferencesTest, TheUsersSettingsAreTheirsAlone)
{
    // The names and the settings path belong to the whole process, so they are saved here and
    // restored at the end for the tests that follow.
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(QStringLiteral("kestrion.test"));
    QCoreApplication::setApplicationName(QStringLiteral("Settings"));
    // NativeFormat files of the user scope now go under the temporary folder's config, away from
    // the user's real settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("config")));
    // Under umask 022, new files come out 0644 and folders 0755, so the modes 0600 and 0700
    // expected below must be set by openUserSettings itself.
    const mode_t savedMask = ::umask(022);
    // stat follows links. The 07777 mask keeps the permission bits and drops the file type.
    const auto modeOf = [](const QString& path) {
        struct stat status { };
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
        return status.st_mode & 07777;
    };
    // The chmods at the end of the first pass leave the file, the folder and QtProject.conf
    // readable by everyone. The second pass checks that opening again makes them private again.
    for (const bool leftReadable : { false, true }) {
        SCOPED_TRACE(leftReadable ? "left readable" : "new");
        QString file;
        {
            // The QSettings is destroyed at the end of the block, so the modes are checked after
            // its last write.
            const std::unique_ptr<QSettings> settings = Preferences::openUserSettings();
            file = settings->fileName();
            EXPECT_TRUE(file.startsWith(m_dir.filePath(QStringLiteral("config/")))) << file.toStdString();
            settings->setValue(QStringLiteral("recent"), QStringLiteral("/home/ann/Grace.md"));
            settings->sync();
            EXPECT_EQ(settings->status(), QSettings::NoError);
        }
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_EQ(modeOf(QFileInfo(file).absolutePath()), 0700u);
        // Qt's own, where the file dialogs keep the folders last visited.
        const QString dialogs = m_dir.filePath(QStringLiteral("config/QtProject.conf"));
        EXPECT_EQ(modeOf(dialogs), 0600u);
        ::chmod(QFile::encodeName(file).constData(), 0644);
        ::chmod(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), 0755);
        ::chmod(QFile::encodeName(dialogs).constData(), 0644);
    }

    // A link where the settings' folder goes, as someone else may leave one: nothing is written
    // through it, and the reason is kept to be told.
    const QString folder = m_dir.filePath(QStringLiteral("config/kestrion.test"));
    // The settings folder is replaced by a link to a folder of its own, so that any write through
    // the link would show up there.
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    QString problem;
    {
        // An object still comes back, and its value reads back, while elsewhere stays empty and
        // problem gives the reason.
        const std::unique_ptr<QSettings> settings = Preferences::openUserSettings(&problem);
        settings->setValue(QStringLiteral("recent"), QStringLiteral("/home/ann/Grace.md"));
        settings->sync();
        EXPECT_EQ(settings->value(QStringLiteral("recent")).toString(), QStringLiteral("/home/ann/Grace.md"));
    }
    EXPECT_TRUE(problem.contains(QStringLiteral("is a link"))) << problem.toStdString();
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    ::umask(savedMask);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString());
    // The names are restored last, after the umask and the path, so that every setting this test
    // changed is put back.
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(application);
}
