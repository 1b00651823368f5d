#include "Framewright/Capture/CoachTips.h"

#include "Framewright/Capture/CoachTipCallout.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"

CoachTips::CoachTips(Environment environment, QObject *parent) : QObject(parent), m_environment(environment)
{ }

CoachTips::~CoachTips()
{
    // Before the children go: the callout gives its timer back to a clock that may be one of them.
    delete m_current;
}

std::optional<CoachTip> CoachTips::current() const
{
    return m_current ? std::optional<CoachTip>(m_current->tip()) : std::nullopt;
}

CoachTipCallout *CoachTips::callout() const
{
    return m_current;
}

QString CoachTips::title(CoachTip tip) const
{
    QString shortcut;
    if (tip == CoachTip::captureBar) {
        if (const std::optional<Shortcut> allInOne = m_environment.shortcuts.shortcut(CaptureAction::allInOne))
            shortcut = allInOne->description();
    }
    return CoachTipSettings::title(tip, shortcut);
}

bool CoachTips::showOnce(CoachTip tip, const QRectF &target)
{
    PreferencesStore &preferences = m_environment.preferences;
    if (CoachTipSettings::wasShown(preferences.completeView(), tip))
        return false;
    preferences.set(CoachTipSettings::shownKey(tip), true);
    closeCurrent();
    auto *callout = new CoachTipCallout(tip, target, title(tip), m_environment.clock, m_environment.platform, this);
    connect(callout, &CoachTipCallout::dismissRequested, this, &CoachTips::dismiss);
    m_current = callout;
    Q_EMIT shown(tip);
    return true;
}

void CoachTips::dismiss(CoachTip tip)
{
    if (!m_current || m_current->tip() != tip)
        return;
    closeCurrent();
}

void CoachTips::closeCurrent()
{
    if (!m_current)
        return;
    CoachTipCallout *callout = m_current;
    m_current = nullptr;
    callout->close();
    // The request may come from inside the callout's own button or watch.
    callout->deleteLater();
    Q_EMIT dismissed(callout->tip());
}
