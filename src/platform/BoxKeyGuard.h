#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QKeyEvent;

namespace kestrion {

// Keeps keys typed before a box was on screen from answering it: they were meant for where the
// user was typing, and may still wait in the queue while the program was busy when the box
// came up. A key the window system stamps as pressed before the box was shown is dropped, and
// so is a key already down then (its repeats and its release), so a Space or Return under way
// clicks nothing.
class BoxKeyGuard : public QObject {
    Q_OBJECT
public:
    // Watches the box's keys for as long as this object lives, or the box does.
    explicit BoxKeyGuard(QWidget* box);
    ~BoxKeyGuard() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takes(const QKeyEvent& key);

    QPointer<QWidget> m_box;
    // On the steady clock, once the box is on screen; until then no key is taken.
    qint64 m_shownAt = -1;
    // Keys the box took the press of.
    QSet<int> m_pressed;
    // The last press was dropped: the shortcut it would make (a button's mnemonic) is too.
    bool m_dropsShortcut = false;
};

} // namespace kestrion
