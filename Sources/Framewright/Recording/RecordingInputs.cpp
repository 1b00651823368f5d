#include "Framewright/Recording/RecordingInputs.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Permissions/PermissionWindows.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/RecordingSettings.h"

#include <QProcess>
#include <QStandardPaths>

RecordingInputs::RecordingInputs(
    PreferencesStore &preferences, PermissionWindows &windows, PermissionWindow::GrantCheck isGranted)
    : m_preferences(preferences), m_windows(windows), m_isGranted(std::move(isGranted))
{ }

void RecordingInputs::setMicrophone(
    bool on, const std::optional<QString> &id, const std::function<void()> &beforeWindow)
{
    if (id)
        m_preferences.set(RecordingSettings::Key::microphoneID, *id);
    if (!on) {
        m_preferences.set(RecordingSettings::Key::microphone, false);
        return;
    }
    if (m_windows.ensure(PermissionKind::microphone, beforeWindow))
        m_preferences.set(RecordingSettings::Key::microphone, true);
}

void RecordingInputs::setCamera(bool on, const std::optional<QString> &id, const std::function<void()> &beforeWindow)
{
    if (id)
        m_preferences.set(RecordingSettings::Key::cameraID, *id);
    if (!on) {
        m_preferences.set(RecordingSettings::Key::camera, false);
        return;
    }
    if (m_windows.ensure(PermissionKind::camera, beforeWindow))
        m_preferences.set(RecordingSettings::Key::camera, true);
}

void RecordingInputs::setKeystrokes(bool on, const std::function<void()> &beforeWindow)
{
    if (on && !m_isGranted(PermissionKind::keystrokes)) {
        if (beforeWindow)
            beforeWindow();
        m_windows.show(PermissionKind::keystrokes);
        return;
    }
    m_preferences.set(RecordingSettings::Key::showKeystrokes, on);
}

bool RecordingInputs::openSoundSettings(Notices *notices)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
    // Tab 4 is the input devices.
    if (!program.isEmpty() && QProcess::startDetached(program, { QStringLiteral("--tab=4") }))
        return true;
    if (notices) {
        notices->show(QStringLiteral("Sound Settings Unavailable"),
            QStringLiteral("Install PulseAudio Volume Control (pavucontrol) to choose the microphone and its level."),
            QStringLiteral("exclamationmark.triangle"));
    }
    return false;
}
