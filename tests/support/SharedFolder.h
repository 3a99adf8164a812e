#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace kestrion::test {

// A folder of its own that another user can reach, whatever TMPDIR is: a private temporary
// folder (0700, as pam_tmpdir makes it) keeps them out, so it is made in /tmp. Made with the
// mode given; removed with all it holds when it goes.
class SharedFolder {
public:
    explicit SharedFolder(mode_t mode = 0777)
        : m_folder(QStringLiteral("/tmp/KestrionShared-XXXXXX"))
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
