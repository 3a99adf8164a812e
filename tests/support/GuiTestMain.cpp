#include "platform/ProgramEnd.h"
#include "support/TestFolders.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

int run(int argc, char* argv[])
{
    // Widget tests never need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const kestrion::test::TestFolders folders;
    if (!folders.isValid())
        return 1;
    int result = 0;
    {
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("KestrionTests"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("kestrion.app"));
        ::testing::InitGoogleTest(&argc, argv);
        folders.failTestsThatLeaveFiles();
        result = RUN_ALL_TESTS();
    }
    return folders.endResult(result);
}

} // namespace

int main(int argc, char* argv[])
{
    // As the program ends: a test may leave a read blocked on storage that stopped answering.
    kestrion::endProgram(run(argc, argv));
}
