#include "Framewright/Setup/SetupDesktop.h"

#include "Framewright/Permissions/PermissionKind.h"
#include "Framewright/Setup/SetupWindows.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Media/FfmpegFirstFrameReader.h"
#include "Platform/Permissions/PermissionProbes.h"

SetupDesktop::SetupDesktop(PreferencesStore &preferences, QObject *parent) : QObject(parent), m_preferences(preferences)
{ }

bool SetupDesktop::screenCaptureGranted()
{
    // An X11 session grants screen capture; a session without X access does not.
    return PermissionKinds::isGranted(PermissionKind::screenRecording);
}

bool SetupDesktop::accessibilityTrusted()
{
    return PermissionKinds::isGranted(PermissionKind::accessibility);
}

bool SetupDesktop::postingEventsAllowed()
{
    return PermissionProbes::canPostInput();
}

bool SetupDesktop::watchingInputAllowed()
{
    return PermissionProbes::canMonitorInput();
}

PermissionProbes::Microphone SetupDesktop::microphone()
{
    return PermissionProbes::microphone();
}

std::optional<Shortcut> SetupDesktop::captureAreaShortcut()
{
    // The store writes every change of a shortcut to the preferences at once; reading them there
    // follows the settings window without a reference to the store.
    const QHash<CaptureAction, Shortcut> shortcuts = ShortcutStore::load(m_preferences.completeView());
    const auto found = shortcuts.constFind(CaptureAction::area);
    if (found == shortcuts.cend())
        return std::nullopt;
    return *found;
}

QImage SetupDesktopPicture::practicePicture(const QSizeF &screenSize, qreal scale, bool dark)
{
    FfmpegFirstFrameReader movies;
    return SetupWindows::practicePicture(screenSize, scale, dark, movies);
}
