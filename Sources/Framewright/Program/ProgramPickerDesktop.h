#pragma once

#include "Framewright/Capture/WindowPickerDesktop.h"

#include <memory>

class CapturePlatform;
class WindowList;

// The window picker's desktop as the platform shows it: its window list, screens and icons, this
// process and its own windows, and the keyboard as Qt reads it.
class ProgramPickerDesktop : public WindowPickerDesktop
{
public:
    explicit ProgramPickerDesktop(CapturePlatform &platform);

    QList<WindowInfo> windows() const override;
    QList<ScreenDescription> screens() const override;
    qint32 ownPID() const override;
    QSet<quint32> ownOrdinaryWindows() const override;
    QImage icon(const WindowInfo &window) const override;
    bool shiftHeld() const override;

private:
    CapturePlatform &m_platform;
    std::shared_ptr<WindowList> m_list;
};
