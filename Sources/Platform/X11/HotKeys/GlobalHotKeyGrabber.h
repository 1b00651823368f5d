#pragma once

#include "FramewrightCore/Keys/Modifiers.h"

#include <QHash>
#include <QObject>

#include <memory>

class QSocketNotifier;

// System-wide hot keys as passive key grabs on the root window, held on an X connection of our own so
// that nothing Qt does with its connection can release them. Each combination is grabbed with the Caps
// Lock and Num Lock variants as well, so that a hot key still works while either lock is on.
//
// X has no shared registration: a combination that another client holds cannot be grabbed at all.
class GlobalHotKeyGrabber : public QObject
{
    Q_OBJECT

public:
    enum class Grab {
        held, // the combination is ours until released
        taken, // another client holds it (BadAccess); nothing of it is held
        impossible, // no X connection, no key for the keysym, or the server refused otherwise
    };

    // Connects to $DISPLAY; without a display every grab is impossible.
    explicit GlobalHotKeyGrabber(QObject *parent = nullptr);
    ~GlobalHotKeyGrabber() override;

    bool isConnected() const;

    // Grabs keysym with the modifiers on every key that produces the keysym, in all
    // lock variants; a press of it reports id. A combination that is partly held by another client
    // counts as taken and is released entirely.
    Grab grab(int id, quint32 keysym, Modifiers modifiers);
    // Releases every grab of this object.
    void releaseAll();
    // The number of combinations held now.
    int heldCount() const { return m_heldCombinations; }

Q_SIGNALS:
    // A press of a held combination (key repeat while it is held down is not reported again).
    void pressed(int id);
    // The keyboard mapping or the modifier mapping changed: grabs made before may name other keys now.
    void keyboardMappingChanged();

private:
    struct Connection;

    void readEvents();
    void scheduleRead();

    std::unique_ptr<Connection> m_x;
    QSocketNotifier *m_notifier = nullptr;
    // (key code << 16 | X modifier state) of every grab we hold, to the id it reports.
    QHash<quint32, int> m_grabs;
    int m_heldCombinations = 0;
    quint32 m_lastReleaseKey = 0;
    quint32 m_lastReleaseTime = 0;
    bool m_readScheduled = false;
};
