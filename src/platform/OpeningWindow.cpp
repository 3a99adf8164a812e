/*
 * Shows a small window naming the file being opened and its folder, with a Stop button. finish and
 * giveUp both set m_isOver and hide the window; giveUp emits givenUp only if neither has run
 * before, so a later Stop, Escape or close emits nothing.
 */
#include "platform/OpeningWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrion {

OpeningWindow::OpeningWindow(const QString& path, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(identifier);
    // Names only: the path is not looked at, its folder may be the one not answering.
    const QString name = QFileInfo(path).fileName();
    setWindowTitle(name);
    // Room for the file's name in the title bar.
    setMinimumWidth(360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    auto* label = new QLabel(tr("Opening “%1”…").arg(name), this);
    // Plain text, so a file name holding markup characters shows as written.
    label->setTextFormat(Qt::PlainText);
    column->addWidget(label);
    auto* where
        = new QLabel(tr("Waiting for “%1” to answer.").arg(QDir::toNativeSeparators(QFileInfo(path).path())), this);
    where->setTextFormat(Qt::PlainText);
    where->setWordWrap(true);
    column->addWidget(where);
    m_stop = new QPushButton(tr("Stop"), this);
    m_stop->setFocusPolicy(Qt::NoFocus);
    connect(m_stop, &QPushButton::clicked, this, &OpeningWindow::giveUp);
    column->addWidget(m_stop, 0, Qt::AlignRight);
}

void OpeningWindow::finish()
{
    m_isOver = true;
    hide();
}

void OpeningWindow::giveUp()
{
    if (std::exchange(m_isOver, true))
        return;
    hide();
    Q_EMIT givenUp();
}

void OpeningWindow::keyPressEvent(QKeyEvent* event)
{
    // Only Escape with no modifier gives up; any other key goes to QWidget's handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        giveUp();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OpeningWindow::closeEvent(QCloseEvent* event)
{
    // The close is accepted either way; giveUp decides whether givenUp is still emitted.
    event->accept();
    giveUp();
}

} // namespace kestrion
