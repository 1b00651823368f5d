#pragma once

#include "Framewright/App/MenuState.h"

#include <QObject>

#include <functional>

class CaptureFlows;
class DesktopController;
class PreferencesStore;
class QScreen;

// The menus' state as the program's services know it. It also tells when the previous area may have
// come or gone (a display changed, or another area was remembered), so that an open menu follows.
class AppMenuState : public QObject, public MenuState
{
    Q_OBJECT

public:
    AppMenuState(CaptureFlows &flows, DesktopController &desktop, UpdateController &updates,
        PreferencesStore &preferences, std::function<bool()> recording, QObject *parent = nullptr);

    // From now on previousAreaChanged follows the displays and the stored area.
    void watchPreviousArea();

    bool previousAreaAvailable() const override;
    bool desktopIconsHiddenByUser() const override;
    UpdateController::State update() const override;
    std::optional<UpdateController::Notes> updateNotes() const override;
    bool recording() const override;

Q_SIGNALS:
    void previousAreaChanged();

private:
    void watchScreen(QScreen *screen);

    CaptureFlows &m_flows;
    DesktopController &m_desktop;
    UpdateController &m_updates;
    PreferencesStore &m_preferences;
    std::function<bool()> m_recording;
};
