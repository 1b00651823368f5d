#pragma once

#include "Framewright/Recording/RecordingControlsParts.h"

#include <QWidget>

#include <functional>

class QComboBox;
class SettingsSection;

// The one form of every recording setting: the whole Recording pane of the settings window, and, in
// its compact form, the record bar's settings popover. Every control writes its preference at once
// (the microphone, camera and keystrokes through the recording inputs, after their permission step)
// and follows changes made elsewhere. The device lists are taken once, when the form is made.
class RecordingSettingsForm : public QWidget
{
    Q_OBJECT

public:
    // openSettings (compact form only) runs from "Open Recording Settings…"; beforePermissionWindow runs
    // before a permission window opens.
    RecordingSettingsForm(const RecordingControlsParts &parts, bool compact = false,
        std::function<void()> openSettings = {}, std::function<void()> beforePermissionWindow = {},
        QWidget *parent = nullptr);

    // "Set the shortcuts …" or "While recording, Ctrl+Alt+D draws on screen and … clears it. …".
    static QString drawingFooter(const ShortcutStore &shortcuts);
    // "Default follows <what>, now <name>." or "Default follows <what>."
    static QString defaultNote(const QString &what, const std::optional<QString> &name);

    QComboBox *microphonePicker() const { return m_microphonePicker; }

protected:
    bool event(QEvent *event) override;

private:
    void refresh();

    RecordingControlsParts m_parts;
    bool m_compact = false;
    std::function<void()> m_beforePermissionWindow;
    bool m_keystrokesAllowed = true;
    QList<CaptureDevice> m_microphones;
    QList<CaptureDevice> m_cameras;
    std::optional<CaptureDevice> m_systemMicrophone;
    std::optional<CaptureDevice> m_systemCamera;
    QComboBox *m_microphonePicker = nullptr;
    QComboBox *m_cameraPicker = nullptr;
    QList<std::pair<QWidget *, std::function<bool()>>> m_conditional;
    std::function<void()> m_refreshRows;
};
