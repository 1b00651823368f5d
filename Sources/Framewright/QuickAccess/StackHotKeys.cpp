/*
 * Grabs the keys through the platform's hot key group and turns each id the group reports into a
 * Qt key with its modifiers. m_held is true only while Space and Escape are both grabbed, and it
 * makes repeated calls of take() and release() harmless: each returns early when there is nothing
 * to change.
 */
#include "Framewright/QuickAccess/StackHotKeys.h"

#include "Platform/Capture/CapturePlatform.h"
#include "Platform/HotKeys/HotKeyGroup.h"

namespace {

constexpr int spaceKey = 1;
constexpr int escapeKey = 2;
constexpr int deleteKey = 3;
constexpr int ctrlBackspaceKey = 4;
constexpr quint32 keysymSpace = 0x20;
constexpr quint32 keysymEscape = 0xff1b;
constexpr quint32 keysymDelete = 0xffff;
constexpr quint32 keysymBackspace = 0xff08;

} // namespace

StackHotKeys::StackHotKeys(CapturePlatform &platform, QObject *parent)
    : QObject(parent), m_keys(platform.hotKeyGroup(this))
{
    connect(m_keys, &HotKeyGroup::pressed, this, [this](int id) {
        switch (id) {
        case spaceKey:
            Q_EMIT pressed(Qt::Key_Space, Qt::NoModifier);
            return;
        case deleteKey:
            Q_EMIT pressed(Qt::Key_Delete, Qt::NoModifier);
            return;
        case ctrlBackspaceKey:
            Q_EMIT pressed(Qt::Key_Backspace, Qt::ControlModifier);
            return;
        default:
            // escapeKey lands here, the one id without a case of its own.
            Q_EMIT pressed(Qt::Key_Escape, Qt::NoModifier);
        }
    });
}

bool StackHotKeys::take()
{
    if (!m_keys || m_held)
        return m_held;
    const bool space = m_keys->grab(spaceKey, keysymSpace, Modifiers()) == CapturePlatform::HotKeyGrab::held;
    const bool escape
        = space && m_keys->grab(escapeKey, keysymEscape, Modifiers()) == CapturePlatform::HotKeyGrab::held;
    // Delete (and Ctrl+Backspace) trash the card under the pointer; taken where they are free.
    if (space && escape) {
        // The results are ignored: a refusal of either key does not undo the grab of Space and
        // Escape.
        m_keys->grab(deleteKey, keysymDelete, Modifiers());
        m_keys->grab(ctrlBackspaceKey, keysymBackspace, Modifier::ctrl);
    }
    m_held = space && escape;
    // With Space grabbed but Escape refused, this gives Space back.
    if (!m_held)
        m_keys->releaseAll();
    return m_held;
}

void StackHotKeys::release()
{
    if (!m_held)
        return;
    if (m_keys)
        m_keys->releaseAll();
    m_held = false;
}
