#pragma once

#include "Framewright/Setup/SetupChecks.h"
#include "Framewright/Setup/SetupPictureSource.h"

#include <QObject>

class PreferencesStore;

// The desktop's answers to the setup window: the permission checks of this session and the shortcut
// stored for Capture Area.
class SetupDesktop : public QObject, public SetupChecks
{
public:
    explicit SetupDesktop(PreferencesStore &preferences, QObject *parent = nullptr);

    bool screenCaptureGranted() override;
    bool accessibilityTrusted() override;
    bool postingEventsAllowed() override;
    bool watchingInputAllowed() override;
    PermissionProbes::Microphone microphone() override;
    std::optional<Shortcut> captureAreaShortcut() override;

private:
    PreferencesStore &m_preferences;
};

// The setup card's picture: the desktop's own picture when it may be read, else the system's.
class SetupDesktopPicture : public SetupPictureSource
{
public:
    QImage practicePicture(const QSizeF &screenSize, qreal scale, bool dark) override;
};
