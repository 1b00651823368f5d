/*
 * Gives the menus their state by asking the services at each call and keeping no copy. The
 * previousAreaChanged signal carries no value: it means the answer may differ, and the receiver
 * reads previousAreaAvailable again. The services are held by reference and must outlive this
 * object.
 */
#include "Framewright/App/AppMenuState.h"

#include "Framewright/Services/CaptureFlows.h"
#include "Framewright/Services/DesktopController.h"
#include "FramewrightCore/Geometry/PreviousCaptureArea.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"

#include <QGuiApplication>
#include <QScreen>

AppMenuState::AppMenuState(CaptureFlows &flows, DesktopController &desktop, UpdateController &updates,
    PreferencesStore &preferences, std::function<bool()> recording, QObject *parent)
    : QObject(parent)
    , m_flows(flows)
    , m_desktop(desktop)
    , m_updates(updates)
    , m_preferences(preferences)
    , m_recording(std::move(recording))
{ }

// Call this once, since a second call would connect everything again and double each signal.
void AppMenuState::watchPreviousArea()
{
    // screenAdded tells of later screens only, so those already present are connected here.
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watchScreen(screen);
        Q_EMIT previousAreaChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &AppMenuState::previousAreaChanged);
    // A capture that becomes the previous area is stored in the preferences.
    connect(&m_preferences, &PreferencesStore::valuesChanged, this, [this](const QStringList &keys) {
        // Other preferences change too; without this test each of them would set off the signal.
        if (keys.contains(PreviousCaptureArea::key()))
            Q_EMIT previousAreaChanged();
    });
}

void AppMenuState::watchScreen(QScreen *screen)
{
    // Qt drops this connection when the screen object is destroyed, so a removed screen needs no
    // cleanup.
    connect(screen, &QScreen::geometryChanged, this, &AppMenuState::previousAreaChanged);
}

bool AppMenuState::previousAreaAvailable() const
{
    return m_flows.previousRegion().has_value();
}

bool AppMenuState::desktopIconsHiddenByUser() const
{
    return m_desktop.shownByUser();
}

UpdateController::State AppMenuState::update() const
{
    return m_updates.state();
}

std::optional<UpdateController::Notes> AppMenuState::updateNotes() const
{
    return m_updates.notes();
}

bool AppMenuState::recording() const
{
    // An empty function counts as not recording; calling it would throw.
    return m_recording && m_recording();
}
