#include "app/ContentView.h"
#include "app/SermonWindow.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/NodeEditorOverlay.h"
#include "platform/DocumentManagerFixture.h"
#include "platform/Preferences.h"
#include "platform/WidgetDocumentDialogs.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrion;

namespace {

// A sermon window with the dialogs the user sees, typed into in place.
class UnaskedReportsTest : public test::DocumentManagerTest {
protected:
    void SetUp() override
    {
        DocumentManagerTest::SetUp();
        makeManager(std::make_unique<WidgetDocumentDialogs>());
        preferences = std::make_unique<Preferences>(std::make_unique<SettingsStore>(path(QStringLiteral("prefs.ini"))));
        m_manager->setWindowFactory(
            [this](OpenDocument& document) { return new SermonWindow(document, *preferences); });
        file = writeFile(QStringLiteral("grace.md"), "# Grace\n\nOpening story\n");
        document = m_manager->open(file);
        ASSERT_NE(document, nullptr);
        window = qobject_cast<SermonWindow*>(document->window());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    MindMapCanvas& canvas() { return *window->contentView()->mindMapCanvas(); }

    // Each key goes where the keyboard is, as the user's keys do: into a box once one is up.
    static void type(const QString& text)
    {
        for (const QChar character : text) {
            QWidget* box = QApplication::activeModalWidget();
            QWidget* target = box ? box->focusWidget() : QApplication::focusWidget();
            QTest::keyClick(target ? target : box, character.toLatin1());
        }
    }

    std::unique_ptr<Preferences> preferences;
    QString file;
    OpenDocument* document = nullptr;
    SermonWindow* window = nullptr;

    // Types into the point being edited while the report comes up between two keys, and
    // says whether every key landed there.
    void typeAcrossReport(const std::function<void()>& raiseReport)
    {
        canvas().beginEditingNode(document->document().root()->id(), false);
        ASSERT_NE(canvas().nodeEditor(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas().nodeEditor()->isAncestorOf(QApplication::focusWidget()); }));
        type(QStringLiteral("zebra"));
        // The rest as they come, whatever stands in front then.
        bool isTyped = false;
        QTimer::singleShot(0, [&] {
            type(QStringLiteral(" alpha beta"));
            isTyped = true;
            // A box the keys did not answer is left for the test to fail on, not to wait for.
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        raiseReport();
        ASSERT_TRUE(QTest::qWaitFor([&] { return isTyped; }, 5000));
        ASSERT_NE(canvas().nodeEditor(), nullptr);
        EXPECT_TRUE(canvas().nodeEditor()->text().contains(QStringLiteral("zebra alpha beta")))
            << canvas().nodeEditor()->text().toStdString();
    }
};

TEST_F(UnaskedReportsTest, ASafetyCopyThatFailsWhileTheUserTypesLeavesTheKeysInThePoint)
{
    // A file stands where the folder of the copies should be.
    writeFile(QStringLiteral("recovery"), "not a folder");
    typeAcrossReport([this] { recoveryTimerOf(*document).fire(); });
    EXPECT_NE(window->notice(DocumentManager::copyFailedNotice), nullptr);
}

TEST_F(UnaskedReportsTest, AnAutosaveThatFailsWhileTheUserTypesLeavesTheKeysInThePoint)
{
    edit(*document, QStringLiteral("Mercy"));
    failWritesTo(file);
    typeAcrossReport([this] { timerOf(*document).fire(); });
    EXPECT_NE(window->notice(DocumentManager::saveFailedNotice), nullptr);
}

} // namespace
