/*
 * Builds the wording of a permission window as plain values: a title, a heading, a paragraph and a
 * list of steps. PermissionWindow asks for a set whenever its state changes and copies the strings
 * into its labels, so nothing is kept here between calls. The settingsOpen flag changes only how a
 * step is phrased, so that no step names a button the window hides. The microphone wording also
 * depends on what the sound probe found, which is why that kind is handed on to a function of its
 * own.
 */
#include "Framewright/Permissions/PermissionTexts.h"

namespace {

// First step for the kinds that the desktop's general settings can grant. The quoted words have to
// match openSettingsTitle(), since they send the reader to that button; without the button the
// step describes the same action in general terms.
QString openStep(bool settingsOpen)
{
    return settingsOpen ? QStringLiteral("Click Open Desktop Settings.")
                        : QStringLiteral("Open your desktop's settings.");
}

} // namespace

// Each result is filled by position, so the braces must follow the field order of the struct:
// window title, heading, text, steps. The window makes its step labels from the number of steps
// returned here with the default settingsOpen, so a kind must give the same number for either
// value of the flag.
PermissionTexts PermissionTexts::missing(PermissionKind kind, bool settingsOpen)
{
    switch (kind) {
    // settingsOpen is not used here, because settingsCanGrant() is false for this kind and the
    // window offers no settings button while access is missing.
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
            { openStep(settingsOpen), QStringLiteral("Turn on Lumatrope under Accessibility."),
                QStringLiteral("Come back and start Auto Scroll.") } };
    // Same window title and same settings page as Auto Scroll, but a kind of its own, because the
    // heading and the reason differ.
    case PermissionKind::keystrokes:
        return { QStringLiteral("Accessibility"), QStringLiteral("Allow keystrokes"),
            QStringLiteral("To show the keys you press in a recording, Lumatrope needs Accessibility access. Keys "
                           "are only drawn into the recording, never stored on their own."),
            { openStep(settingsOpen), QStringLiteral("Turn on Lumatrope under Accessibility."),
                QStringLiteral("Come back and record.") } };
    // No probe result is at hand here, so the no-input wording stands in. The window itself calls
    // microphone() with the real state and comes this way only to count the steps.
    case PermissionKind::microphone:
        return microphone(PermissionProbes::Microphone::noInput, settingsOpen);
    case PermissionKind::camera:
        return { QStringLiteral("Camera"), QStringLiteral("Allow the camera"),
            QStringLiteral("With Camera on, Lumatrope shows you in a bubble inside the recording. Recordings stay "
                           "on this computer."),
            { openStep(settingsOpen), QStringLiteral("Turn on Lumatrope under Camera."),
                QStringLiteral("Come back and record.") } };
    }
    // Reached only by a value without a case above. The result has empty strings and no steps, so
    // a window built from it would make no step labels.
    return {};
}

// Each state gives three steps, the number missing() returns for this kind, so a window can change
// from one state to another without making new labels.
PermissionTexts PermissionTexts::microphone(PermissionProbes::Microphone state, bool settingsOpen)
{
    // A Linux desktop asks no program for the microphone: what stands in the way is the sound server,
    // the device or its mute switch, and the window names the one it found.
    const QString title = QStringLiteral("Microphone");
    const QString back = QStringLiteral("Come back and record.");
    // Names the button as openSettingsTitle(kind) titles it for the microphone; change both
    // together.
    const QString open = settingsOpen ? QStringLiteral("Click Open Sound Settings.")
                                      : QStringLiteral("Open your desktop's sound settings.");
    switch (state) {
    // The steps leave out the sound settings, because no input can be listed or unmuted there
    // until a server answers.
    case PermissionProbes::Microphone::noSoundServer:
        return { title, QStringLiteral("No sound server"),
            QStringLiteral("Lumatrope records your voice through the session's sound server (PulseAudio, or "
                           "PipeWire's PulseAudio service), and none answers."),
            { QStringLiteral("Start your desktop's sound service, or log out and in again."),
                QStringLiteral("Check that a microphone is plugged in."), back } };
    case PermissionProbes::Microphone::muted:
        return { title, QStringLiteral("The microphone is muted"),
            QStringLiteral("The input Lumatrope records from is muted, so your voice would be silent in the "
                           "recording."),
            { open, QStringLiteral("Unmute the input and set its level."), back } };
    // ready has no wording of its own and shares the no-input text. What closes the window is the
    // grant check in poll(), not this state.
    case PermissionProbes::Microphone::noInput:
    case PermissionProbes::Microphone::ready:
        break;
    }
    return { title, QStringLiteral("No microphone found"),
        QStringLiteral("The sound server lists no input device, only the sound your speakers play. Recordings "
                       "stay on this computer."),
        { QStringLiteral("Plug in a microphone or a headset."),
            settingsOpen ? QStringLiteral("If it is there, click Open Sound Settings and turn it on under Input.")
                         : QStringLiteral("If it is there, turn it on in your desktop's sound settings."),
            back } };
}

// The step list is empty on purpose: the window hides its steps once access is granted, and it
// reads missing entries as empty strings.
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

// Only the microphone has a page of its own to name; the other kinds share the general title.
QString PermissionTexts::openSettingsTitle(PermissionKind kind)
{
    return kind == PermissionKind::microphone ? QStringLiteral("Open Sound Settings") : openSettingsTitle();
}

// Takes the place of notNowTitle() on the same button once screen recording is granted.
QString PermissionTexts::laterTitle()
{
    return QStringLiteral("Later");
}

QString PermissionTexts::reopenTitle()
{
    return QStringLiteral("Reopen Lumatrope");
}
