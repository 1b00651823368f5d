#include "Framewright/Permissions/PermissionTexts.h"

namespace {

QString openStep()
{
    return QStringLiteral("Click Open Desktop Settings.");
}

} // namespace

PermissionTexts PermissionTexts::missing(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::screenRecording:
        // X11 has no screen permission to turn on: the screen is out of reach when the X server refuses
        // us or the session has no X server at all (Wayland without X11).
        return { QStringLiteral("Screen Recording"), QStringLiteral("Allow screen recording"),
            QStringLiteral("Lumatrope needs access to your X11 display before it can capture your screen. "
                           "Captures stay on this computer."),
            { QStringLiteral("On a Wayland desktop, log out and choose a session that uses X11 (often called "
                             "“Xorg”) on the login screen."),
                QStringLiteral("Started from a terminal or another user? Make sure DISPLAY names your screen and "
                               "that the display lets you in (xhost +si:localuser:$USER)."),
                QStringLiteral("Then start Lumatrope again. Your library stays as it is.") } };
    case PermissionKind::accessibility:
        return { QStringLiteral("Accessibility"), QStringLiteral("Allow Auto Scroll"),
            QStringLiteral("Auto Scroll moves the page for you while Lumatrope captures. Your desktop calls this "
                           "Accessibility access; manual scrolling works without it."),
            { openStep(), QStringLiteral("Turn on Lumatrope under Accessibility."),
                QStringLiteral("Come back and start Auto Scroll.") } };
    case PermissionKind::keystrokes:
        return { QStringLiteral("Accessibility"), QStringLiteral("Allow keystrokes"),
            QStringLiteral("To show the keys you press in a recording, Lumatrope needs Accessibility access. Keys "
                           "are only drawn into the recording, never stored on their own."),
            { openStep(), QStringLiteral("Turn on Lumatrope under Accessibility."),
                QStringLiteral("Come back and record.") } };
    case PermissionKind::microphone:
        return { QStringLiteral("Microphone"), QStringLiteral("Allow the microphone"),
            QStringLiteral("With Microphone on, Lumatrope records your voice with the screen. Recordings stay on "
                           "this computer."),
            { openStep(), QStringLiteral("Turn on Lumatrope under Microphone."),
                QStringLiteral("Come back and record.") } };
    case PermissionKind::camera:
        return { QStringLiteral("Camera"), QStringLiteral("Allow the camera"),
            QStringLiteral("With Camera on, Lumatrope shows you in a bubble inside the recording. Recordings stay "
                           "on this computer."),
            { openStep(), QStringLiteral("Turn on Lumatrope under Camera."),
                QStringLiteral("Come back and record.") } };
    }
    return {};
}

PermissionTexts PermissionTexts::grantedScreenRecording()
{
    return { QStringLiteral("Screen Recording"), QStringLiteral("Screen recording is on"),
        QStringLiteral("Reopen Lumatrope so your desktop applies the new permission. Your library stays as it is."),
        {} };
}

QString PermissionTexts::listNote()
{
    return QStringLiteral("Not in the list? Click + below it and choose Lumatrope in Applications.");
}

QString PermissionTexts::notNowTitle()
{
    return QStringLiteral("Not Now");
}

QString PermissionTexts::openSettingsTitle()
{
    return QStringLiteral("Open Desktop Settings");
}

QString PermissionTexts::laterTitle()
{
    return QStringLiteral("Later");
}

QString PermissionTexts::reopenTitle()
{
    return QStringLiteral("Reopen Lumatrope");
}
