/*
 * Tests FileSettingsSheet, which edits a SermonDocument's title and metadata through a
 * SermonDetailsForm, with undo steps counted by a CountingRegistrar and preferences kept in a
 * temporary settings file. The fixture builds a document with a title, scripture, series, a
 * 30-minute duration and one occasion, shows and activates the sheet, and pins the occurrences
 * editor's today. The tests edit fields, duration chips and occasions, then check what Done,
 * Return, Escape and changes from outside write to the document. Each changed value becomes its
 * own undo step, chips and confirmed minutes write at once, and drafts left unchanged or cancelled
 * write nothing.
 */
#include "sheets/FileSettingsSheet.h"

#include "document/SermonDocument.h"
#include "document/UndoRegistrar.h"
#include "platform/Preferences.h"
#include "sheets/CaretTintedField.h"
#include "sheets/DurationRow.h"
#include "sheets/OccurrencesEditor.h"
#include "sheets/SermonDetailsForm.h"
#include "sheets/SingleLineField.h"
#include "support/DateChipClicks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace kestrion;

namespace {

// Counts undo registrations: registerUndo adds one and withdrawUndo takes one away and reports
// success, so the count is the number of steps left registered.
class CountingRegistrar : public UndoRegistrar {
public:
    void registerUndo(SermonDocument&) override { ++registrations; }
    bool withdrawUndo(SermonDocument&) override
    {
        --registrations;
        return true;
    }
    int registrations = 0;
};

// Preferences of their own, in a file of their own.
struct TestPreferences {
    // folder is declared before preferences, so it exists when the settings path is taken and
    // outlives the Preferences that write to it.
    QTemporaryDir folder;
    Preferences preferences { std::make_unique<SettingsStore>(folder.filePath(QStringLiteral("settings.ini"))) };
};

// The root text is the title, and with its one child the outline has seven words in all, which the
// estimate test relies on. The caller owns the returned document.
SermonDocument* makeDocument()
{
    SermonMetadata metadata;
    metadata.scripture = QStringLiteral("Luke 15:11-32");
    metadata.series = QStringLiteral("Stories Jesus Told");
    metadata.duration = 30;
    SermonOccasion occasion;
    occasion.place = QStringLiteral("Grace Chapel");
    occasion.date = QDate(2025, 3, 16);
    metadata.occasions = { occasion };
    SermonNodePtr root = SermonNode::create(QStringLiteral("The Father Who Runs"));
    root->addChild(QStringLiteral("Far from Home"));
    return new SermonDocument(root, metadata);
}

class FileSettingsSheetTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so registrar, preferences and document all exist
    // before the sheet takes them, and the sheet is destroyed first.
    FileSettingsSheetTest()
        : m_document(makeDocument())
        , m_sheet(*m_document, &m_registrar, m_settings.preferences)
    {
        m_sheet.setOnDismiss([this] { ++m_dismissed; });
        // Pins the occurrences editor's today so nothing here depends on the clock.
        m_sheet.form().occurrences()->setToday([] { return QDate(2025, 3, 12); });
        m_sheet.show();
        QApplication::setActiveWindow(&m_sheet);
        (void)QTest::qWaitForWindowActive(&m_sheet);
    }

    SermonDetailsForm& form() { return m_sheet.form(); }
    DurationRow& row() { return *form().durationRow(); }
    const SermonMetadata& details() const { return m_document->metadata(); }
    // The number of snapshots on the document's undo stack.
    std::size_t steps() const { return m_document->undoStack().size(); }

    // Selects everything and then inserts, the way typing over a selection would, so the change
    // goes through the field's own editing path.
    static void replaceText(SingleLineField* field, const QString& text)
    {
        field->selectAll();
        field->insert(text);
    }

    // Types the digits key by key over the minutes field; they stay a draft until Return or Done.
    void typeMinutes(const QString& digits)
    {
        CaretTintedField* field = row().customField();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, digits);
    }

    CountingRegistrar m_registrar;
    TestPreferences m_settings;
    std::unique_ptr<SermonDocument> m_document;
    FileSettingsSheet m_sheet;
    int m_dismissed = 0;
};

} // namespace

TEST_F(FileSettingsSheetTest, ShowsTheDocumentAndDoneWithoutChangesRecordsNothing)
{
    EXPECT_EQ(form().titleField()->text(), QStringLiteral("The Father Who Runs"));
    EXPECT_EQ(form().scriptureField()->text(), QStringLiteral("Luke 15:11-32"));
    EXPECT_EQ(form().seriesField()->text(), QStringLiteral("Stories Jesus Told"));
    // The stored 30 minutes shows as its preset chip checked.
    EXPECT_TRUE(row().chip(30)->isChecked());
    EXPECT_EQ(form().occurrences()->occasions(), details().occasions);

    // Done with nothing edited dismisses once and leaves both the undo stack and the registrar at
    // zero.
    form().actionButton()->click();
    EXPECT_EQ(m_dismissed, 1);
    EXPECT_EQ(steps(), 0u);
    EXPECT_EQ(m_registrar.registrations, 0);
}

TEST_F(FileSettingsSheetTest, DoneWritesEachChangedValueAsItsOwnStepInOrder)
{
    replaceText(form().titleField(), QStringLiteral("The Running Father "));
    replaceText(form().seriesField(), QString());
    typeMinutes(QStringLiteral("72"));
    form().occurrences()->addOccasion();
    // Return in a text field is Done.
    QTest::keyClick(form().scriptureField(), Qt::Key_Return);
    EXPECT_EQ(m_dismissed, 1);

    // Title, series, duration and occasions each make one step: four snapshots and four
    // registrations.
    ASSERT_EQ(steps(), 4u);
    EXPECT_EQ(m_registrar.registrations, 4);
    // Written as typed, trailing space and empty series included.
    EXPECT_EQ(m_document->title(), QStringLiteral("The Running Father "));
    EXPECT_TRUE(details().series.isEmpty());
    EXPECT_EQ(details().duration, 72);
    ASSERT_EQ(details().occasions.size(), 2u);
    EXPECT_EQ(details().occasions[1].date, QDate(2025, 3, 16));

    // Each snapshot holds what stood before its own value was written.
    const auto& stack = m_document->undoStack();
    // stack[i] holds the state before step i, so the steps ran title, series, duration, then
    // occasions.
    EXPECT_EQ(stack[0].root->text(), QStringLiteral("The Father Who Runs"));
    EXPECT_EQ(stack[1].root->text(), QStringLiteral("The Running Father "));
    EXPECT_EQ(stack[1].metadata.series, QStringLiteral("Stories Jesus Told"));
    EXPECT_TRUE(stack[2].metadata.series.isEmpty());
    EXPECT_EQ(stack[2].metadata.duration, 30);
    EXPECT_EQ(stack[3].metadata.duration, 72);
    EXPECT_EQ(stack[3].metadata.occasions.size(), 1u);

    // Undoing the last step takes back only the added occasion; the duration written one step
    // earlier stays at 72.
    m_document->undo();
    EXPECT_EQ(details().occasions.size(), 1u);
    EXPECT_EQ(details().duration, 72);
}

TEST_F(FileSettingsSheetTest, ChipsAndConfirmedMinutesWriteAtOnceAndStayAfterCancel)
{
    // The chip of the value already stored writes nothing.
    row().chip(30)->click();
    EXPECT_EQ(steps(), 0u);
    row().chip(45)->click();
    EXPECT_EQ(details().duration, 45);
    EXPECT_EQ(steps(), 1u);

    // Leading zeros are dropped: 0035 is confirmed as 35.
    typeMinutes(QStringLiteral("0035"));
    QTest::keyClick(row().customField(), Qt::Key_Return);
    EXPECT_EQ(details().duration, 35);
    // A preset empties the field; a value off the presets shows its digits.
    EXPECT_TRUE(row().customDraft().isEmpty());
    typeMinutes(QStringLiteral("181"));
    QTest::keyClick(row().customField(), Qt::Key_Return);
    // 181 leaves the stored 35 and empties the field, while 180 is stored and kept in the field.
    EXPECT_EQ(details().duration, 35);
    EXPECT_TRUE(row().customDraft().isEmpty());
    typeMinutes(QStringLiteral("180"));
    QTest::keyClick(row().customField(), Qt::Key_Return);
    EXPECT_EQ(details().duration, 180);
    EXPECT_EQ(row().customDraft(), QStringLiteral("180"));
    // Three steps: 45, 35 and 180.
    EXPECT_EQ(steps(), 3u);
    // Return in the minutes is not Done.
    EXPECT_EQ(m_dismissed, 0);

    replaceText(form().seriesField(), QStringLiteral("Dropped"));
    form().occurrences()->addOccasion();
    // Escape dismisses without writing the series or occasion drafts, but the minutes already
    // written stay.
    QTest::keyClick(form().seriesField(), Qt::Key_Escape);
    EXPECT_EQ(m_dismissed, 1);
    EXPECT_EQ(details().duration, 180);
    EXPECT_EQ(details().series, QStringLiteral("Stories Jesus Told"));
    EXPECT_EQ(details().occasions.size(), 1u);

    // Undo takes back only the last minutes step.
    m_document->undo();
    EXPECT_EQ(details().duration, 35);
}

TEST_F(FileSettingsSheetTest, AChipAfterTypedMinutesIsWhatDoneKeeps)
{
    typeMinutes(QStringLiteral("75"));
    // The chip of the value already stored changes nothing, but it is the last choice.
    row().chip(30)->click();
    form().actionButton()->click();
    // Done keeps 30, the last choice, over the typed 75; since 30 is already stored, nothing is
    // written.
    EXPECT_EQ(details().duration, 30);
    EXPECT_EQ(steps(), 0u);
}

TEST_F(FileSettingsSheetTest, WithoutADurationTheRowFollowsTheEstimateUntilMinutesAreTyped)
{
    SermonMetadata metadata = details();
    // With the duration cleared, the row shows an estimate from the outline's word count and the
    // delivery rate in the preferences.
    metadata.duration.reset();
    m_document->setMetadata(metadata);
    // Seven words: the shortest countdown at 130 a minute, ten minutes at one a minute.
    EXPECT_EQ(row().customDraft(), QStringLiteral("5"));
    m_settings.preferences.setDeliveryWPM(1);
    EXPECT_EQ(row().customDraft(), QStringLiteral("10"));

    // Typed minutes stay while the estimate moves, and Return chooses them.
    typeMinutes(QStringLiteral("12"));
    m_settings.preferences.setDeliveryWPM(130);
    EXPECT_EQ(row().customDraft(), QStringLiteral("12"));
    QTest::keyClick(row().customField(), Qt::Key_Return);
    EXPECT_EQ(details().duration, 12);
    EXPECT_EQ(steps(), 1u);

    // Undo brings back the missing duration, and the field returns to the estimate at 130 words a
    // minute.
    m_document->undo();
    EXPECT_EQ(details().duration, std::nullopt);
    EXPECT_EQ(row().customDraft(), QStringLiteral("5"));
    // The estimate back in the field is not a choice: Done stores nothing.
    form().actionButton()->click();
    EXPECT_EQ(details().duration, std::nullopt);
    EXPECT_EQ(steps(), 0u);
}

TEST_F(FileSettingsSheetTest, ChangesFromElsewhereReplaceTheirDraftsOnly)
{
    replaceText(form().titleField(), QStringLiteral("Typed title"));
    replaceText(form().scriptureField(), QStringLiteral("Typed scripture"));
    // One snapshot is taken by hand before the outside changes, so the single undo below reverts
    // both the metadata and the title.
    m_document->recordUndo(std::nullopt);
    SermonMetadata metadata = details();
    metadata.series = QStringLiteral("Other series");
    metadata.duration = 75;
    m_document->setMetadata(metadata);
    // Series and duration changed outside replace their fields, while the typed title and
    // scripture drafts, not changed outside, are kept.
    EXPECT_EQ(form().seriesField()->text(), QStringLiteral("Other series"));
    EXPECT_EQ(row().customDraft(), QStringLiteral("75"));
    EXPECT_EQ(form().scriptureField()->text(), QStringLiteral("Typed scripture"));
    EXPECT_EQ(form().titleField()->text(), QStringLiteral("Typed title"));

    m_document->setTitle(QStringLiteral("Renamed"));
    // A title changed outside then replaces the typed title draft.
    EXPECT_EQ(form().titleField()->text(), QStringLiteral("Renamed"));
    // An undo brings back the tree and the details before.
    m_document->undo();
    EXPECT_EQ(form().titleField()->text(), QStringLiteral("The Father Who Runs"));
    EXPECT_EQ(form().seriesField()->text(), QStringLiteral("Stories Jesus Told"));
    // After the undo 30 is a preset again, so the minutes field is empty and chip 30 checked.
    EXPECT_TRUE(row().customDraft().isEmpty());
    EXPECT_TRUE(row().chip(30)->isChecked());
}

TEST_F(FileSettingsSheetTest, AnOccasionEditedBackOrStillBeingTyped)
{
    OccurrencesEditor* occurrences = form().occurrences();
    const SermonOccasion original = details().occasions.front();
    // Editing the place away and back leaves the occasion equal to the stored one, so Done writes
    // no step.
    occurrences->beginEditing(original);
    occurrences->setEditPlace(QStringLiteral("Elsewhere"));
    occurrences->commitEdit();
    occurrences->beginEditing(occurrences->occasions().front());
    occurrences->setEditPlace(original.place);
    occurrences->commitEdit();
    form().actionButton()->click();
    EXPECT_EQ(steps(), 0u);

    // The place field keeps the keyboard when Done is clicked; what it shows is written.
    occurrences->beginEditing(original);
    occurrences->setEditPlace(QStringLiteral("Hope Hall"));
    form().actionButton()->click();
    // The uncommitted place makes exactly one step.
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(details().occasions.front().place, QStringLiteral("Hope Hall"));
}

TEST_F(FileSettingsSheetTest, AClickOnTheDateOpensTheCalendarAndKeepsTheEditOpen)
{
    // The shared helper gets a factory that builds a fresh sheet on the fixture's document and
    // hands it back with its occurrences editor.
    kestrion::test::expectADateClickOpensTheCalendarFromAnyState([this] {
        auto sheet = std::make_unique<FileSettingsSheet>(*m_document, &m_registrar, m_settings.preferences);
        OccurrencesEditor* occurrences = sheet->form().occurrences();
        sheet->show();
        return kestrion::test::ShownSheet { std::move(sheet), occurrences };
    });
}

TEST_F(FileSettingsSheetTest, APickedDayIsTheStoredDayInEveryTimeZone)
{
    // TZ is saved so that after the loop it can be put back, or unset if it was absent.
    const QByteArray zone = qgetenv("TZ");
    // Zones at UTC+14 and UTC-11 and UTC itself; the picked day must stay the same calendar day in
    // each.
    for (const char* name : { "Pacific/Kiritimati", "Pacific/Pago_Pago", "UTC" }) {
        qputenv("TZ", name);
        // tzset makes the C library read the changed TZ.
        tzset();
        OccurrencesEditor* occurrences = form().occurrences();
        occurrences->beginEditing(details().occasions.front());
        occurrences->setDatePopoverOpen(true);
        ASSERT_NE(occurrences->calendar(), nullptr);
        occurrences->calendar()->selectDay(QDate(2025, 12, 28));
        occurrences->commitEdit();
        form().actionButton()->click();
        EXPECT_EQ(details().occasions.front().date, QDate(2025, 12, 28)) << name;
        // The saved text carries the date in ISO form.
        EXPECT_TRUE(m_document->snapshot().contains(QStringLiteral("date: 2025-12-28"))) << name;
        // Undo and loadDrafts put the document and the form back, so each zone starts from the
        // original occasion.
        m_document->undo();
        m_sheet.loadDrafts();
    }
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

TEST(FileSettingsSheetUnreadableTest, SaysTheDetailsCouldNotBeReadUntilDoneReplacesThem)
{
    const QByteArray block = "---\nseries: Gospel of John: Signs\n---";
    const auto document = SermonDocument::readDocument(block + "\n# Signs\n");
    ASSERT_TRUE(document && document->unreadableFrontMatter());
    TestPreferences settings;
    // The registrar is null here, yet commits still make undo steps, as the undo below shows.
    FileSettingsSheet sheet(*document, nullptr, settings.preferences);
    QLabel* notice = sheet.form().notice();
    EXPECT_FALSE(notice->isHidden());
    EXPECT_TRUE(notice->text().contains(QStringLiteral("could not be read")));

    // A new title alone leaves the details, and the block, as they are.
    sheet.form().titleField()->selectAll();
    sheet.form().titleField()->insert(QStringLiteral("Seven Signs"));
    sheet.commitFileSettings();
    EXPECT_TRUE(document->unreadableFrontMatter());
    EXPECT_FALSE(notice->isHidden());

    // A changed series makes the commit rewrite the front matter with only the series, which
    // clears the unreadable flag and hides the notice.
    sheet.form().seriesField()->insert(QStringLiteral("Signs"));
    sheet.commitFileSettings();
    EXPECT_FALSE(document->unreadableFrontMatter());
    EXPECT_TRUE(notice->isHidden());
    EXPECT_TRUE(document->snapshot().startsWith(QStringLiteral("---\nseries: Signs\n---\n\n# Seven Signs\n")));
    // Undo brings back the unreadable block, and the notice with it.
    document->undo();
    EXPECT_FALSE(notice->isHidden());

    // Details read but for a part: they show, and the notice names what is kept.
    const auto partly = SermonDocument::readDocument("---\nscripture: John 2\nauthor: Tim\n---\n# Signs\n");
    ASSERT_TRUE(partly);
    FileSettingsSheet partlySheet(*partly, nullptr, settings.preferences);
    EXPECT_EQ(partlySheet.form().scriptureField()->text(), QStringLiteral("John 2"));
    EXPECT_FALSE(partlySheet.form().notice()->isHidden());
    EXPECT_TRUE(partlySheet.form().notice()->text().contains(QStringLiteral("author")));
}

TEST_F(FileSettingsSheetTest, LongValuesAreKeptWhole)
{
    // Longer than a line edit holds by default: Done must not cut them short.
    const QString longText = QString(40000, u'w');
    m_document->setTitle(longText);
    SermonMetadata metadata = details();
    metadata.scripture = longText;
    metadata.occasions.front().place = longText;
    m_document->setMetadata(metadata);
    // loadDrafts refills the form from the values set outside.
    m_sheet.loadDrafts();
    OccurrencesEditor* occurrences = form().occurrences();
    occurrences->beginEditing(details().occasions.front());
    // end(false) moves the caret to the end without selecting, so the "!" goes after all 40000
    // characters.
    occurrences->placeField()->end(false);
    occurrences->placeField()->insert(QStringLiteral("!"));
    form().actionButton()->click();
    // Only the occasion changed through the form, so there is one step; the title and scripture,
    // loaded at full length, must read back with their length unchanged.
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(m_document->title().size(), longText.size());
    EXPECT_EQ(details().scripture.size(), longText.size());
    EXPECT_EQ(details().occasions.front().place, longText + u'!');
}
