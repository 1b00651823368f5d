/*
 * Answers the window picker's questions by asking the platform, Qt or the program's own window
 * record at the moment of each call. Only the shared window list is kept, fetched once when the
 * object is made.
 */
#include "Framewright/Program/ProgramPickerDesktop.h"

#include "Framewright/Capture/OwnWindows.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Windows/WindowList.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

constexpr int iconSide = 28;

} // namespace

ProgramPickerDesktop::ProgramPickerDesktop(CapturePlatform &platform)
    : m_platform(platform), m_list(platform.windowList())
{ }

QList<WindowInfo> ProgramPickerDesktop::windows() const
{
    // Without a window list from the platform the picker simply sees no windows.
    return m_list ? m_list->windows() : QList<WindowInfo>();
}

QList<ScreenDescription> ProgramPickerDesktop::screens() const
{
    return m_platform.screens();
}

qint32 ProgramPickerDesktop::ownPID() const
{
    return qint32(QCoreApplication::applicationPid());
}

QSet<quint32> ProgramPickerDesktop::ownOrdinaryWindows() const
{
    return OwnWindows::ordinary();
}

QImage ProgramPickerDesktop::icon(const WindowInfo &window) const
{
    return m_platform.windowIcon(window.id, iconSide);
}

bool ProgramPickerDesktop::shiftHeld() const
{
    // Asks the window system for the keys as they are now; keyboardModifiers() would only repeat
    // what the last event received here said.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}
