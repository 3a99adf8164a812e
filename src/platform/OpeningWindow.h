#pragma once

#include <QWidget>

class QPushButton;

namespace kestrion {

// Stands in for the window of a file whose read has not answered yet (a share that stopped
// answering): says so, and gives the open up on Stop, Escape or its close. Stop never takes
// the keyboard, so a key that was meant for another window gives nothing up.
class OpeningWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("opening");

    explicit OpeningWindow(const QString& path, QWidget* parent = nullptr);

    QPushButton* stopButton() const { return m_stop; }
    // The read answered: the window goes without giving anything up.
    void finish();

Q_SIGNALS:
    // Once, when the user gives the open up.
    void givenUp();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void giveUp();

    QPushButton* m_stop = nullptr;
    bool m_isOver = false;
};

} // namespace kestrion
