#pragma once

#include "Framewright/Settings/SettingsForm.h"
#include "FramewrightCore/Settings/ExportFolder.h"

class PreferencesStore;
class QCheckBox;
struct SettingsServices;

// The General pane: opening at login, the appearance, sounds, what follows a capture, the desktop
// covers with their wallpaper, naming captures and the export folder.
class GeneralPane : public SettingsForm
{
    Q_OBJECT

public:
    GeneralPane(PreferencesStore &preferences, const SettingsServices &services, QWidget *parent = nullptr);

    static inline const QString exportDirectoryKey = ExportFolder::key();
    // The export folder's name as the pane shows it: "Screenshots" while none is stored.
    static QString exportName(const QVariant &stored);

    // Reads the login item again (on creation, after each change and on each activation).
    void refreshLoginItem();

Q_SIGNALS:
    // The user asked to choose the wallpaper picture; whoever chooses it stores it.
    void pictureWanted();

private:
    SettingsSection *makeAfterCapture(PreferencesStore &preferences);
    SettingsSection *makeDesktop(PreferencesStore &preferences);
    SettingsSection *makeExport(PreferencesStore &preferences);

    const SettingsServices &m_services;
    QCheckBox *m_openAtLogin = nullptr;
    SettingsRow *m_openAtLoginRow = nullptr;
};
