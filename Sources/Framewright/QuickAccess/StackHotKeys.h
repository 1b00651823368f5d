#pragma once

#include <QObject>
#include <QPointer>

class CapturePlatform;
class HotKeyGroup;

// Space and Escape, and Delete and Ctrl+Backspace where they are free, taken as hot keys of the
// platform while the pointer is over the quick-access stack, so that the user's window keeps the
// keyboard. GUI thread only.
class StackHotKeys : public QObject
{
    Q_OBJECT

public:
    StackHotKeys(CapturePlatform &platform, QObject *parent = nullptr);

    // Takes the keys unless they are held already; whether they are held now. Space and Escape come
    // together or not at all.
    bool take();
    void release();
    bool held() const { return m_held; }

Q_SIGNALS:
    // One of the keys was pressed, as the key and modifiers a key event of its own would carry.
    void pressed(int key, Qt::KeyboardModifiers modifiers);

private:
    QPointer<HotKeyGroup> m_keys;
    bool m_held = false;
};
