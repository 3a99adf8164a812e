#pragma once

#include "support/TestFolders.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrion::test {

// A folder of its own that another user can reach, whatever TMPDIR is: a private temporary
// folder (0700, as pam_tmpdir makes it) keeps them out, so it is made in /tmp. Made with the
// mode given; removed with all it holds when it goes, or, named as a run's folders are, at the
// start of the next run when the test crashed.
class SharedFolder {
public:
    explicit SharedFolder(mode_t mode = 0777)
        : m_folder(QStringLiteral("%1/kestrion-tests-%2-shared-XXXXXX").arg(TestFolders::shared()).arg(::getpid()))
    {
        if (m_folder.isValid())
            ::chmod(QFile::encodeName(m_folder.path()).constData(), mode);
    }

    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
};

} // namespace kestrion::test
