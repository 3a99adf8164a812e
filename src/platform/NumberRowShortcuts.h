#pragma once

#include <QList>
#include <QObject>

class QAction;
class QKeyEvent;
class QWidget;

namespace kestrion {

// Menu shortcuts with a digit (Ctrl+1 to Ctrl+3, Ctrl+0, Ctrl+Shift+0 to Ctrl+Shift+9) taken
// by the number-row key in that place on every layout. Qt matches a shortcut by the characters
// the key gives, so on French AZERTY, whose "1" key gives "&" without Shift, Ctrl+1 never
// matched; and it may match another shortcut by the key's shifted digit (AZERTY Ctrl+Shift+2
// as Ctrl+2, German Ctrl+Shift+0 as Ctrl+=).
//
// Where the press's place on the keyboard is known and its digit names an item of the window
// (enabled or not), the press is kept from Qt's matching: it goes to the widget with the
// keyboard as a press, and one that no widget takes reaches its window, where the window's
// enabled item with that digit acts. So each press acts once, either in the widget or through
// the item. Every other press, a number-row key whose digit names no item included (AZERTY's
// 6 key, which gives "-"), and any press whose place is not known, Qt matches as usual.
class NumberRowShortcuts : public QObject {
    Q_OBJECT
public:
    // Watches every press of the application; once.
    static void install();

    // The items of the window (its own and its menu bar's) whose shortcut is the press's
    // modifiers with the digit of its number-row key; none when its place is not known.
    static QList<QAction*> digitActions(QWidget& window, const QKeyEvent& event);
    // Runs the first enabled one of them; true when one ran.
    static bool trigger(QWidget& window, const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit NumberRowShortcuts(QObject* parent);
};

} // namespace kestrion
