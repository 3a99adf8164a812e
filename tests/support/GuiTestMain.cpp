#include "platform/ProgramEnd.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

int run(int argc, char* argv[])
{
    // Widget tests never need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Where the session names no runtime folder, Qt makes one in the temporary folder and
    // leaves it there: a folder of the run's own instead, gone at its end. A death test's
    // process finds it named and makes none.
    std::optional<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace();
        if (runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KestrionTests"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kestrion.app"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace

int main(int argc, char* argv[])
{
    // As the program ends: a test may leave a read blocked on storage that stopped answering.
    kestrion::endProgram(run(argc, argv));
}
