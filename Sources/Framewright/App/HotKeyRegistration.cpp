/*
 * Each grabbing pass starts from nothing: update() releases every combination, run() decides which
 * to ask for, and the outcome goes to the store. Shortcut changes, mapping changes and the retry
 * timer all lead back to update(). Presses travel the other way, from the backend through a queued
 * call to actionPressed, with the action's raw value as the id of the grab. No press arrives
 * before start(), and stop() undoes it.
 */
#include "Framewright/App/HotKeyRegistration.h"

#include "Framewright/Shortcuts/ShortcutStore.h"

#include <QPointer>
#include <QTimer>

HotKeyRegistration::Result HotKeyRegistration::run(const QList<CaptureAction> &actions,
    const QHash<CaptureAction, Shortcut> &shortcuts, const QSet<CaptureAction> &whileRecording, bool recordingActive,
    const std::function<HotKeyBackend::Grab(CaptureAction, const Shortcut &)> &grab)
{
    Result result;
    QSet<Shortcut> taken;
    for (CaptureAction action : actions) {
        if (whileRecording.contains(action) && !recordingActive)
            continue;
        const auto found = shortcuts.constFind(action);
        if (found == shortcuts.cend())
            continue;
        const Shortcut &shortcut = found.value();
        if (taken.contains(shortcut))
            continue;
        // Noted before the grab, so a refused combination counts too: if two actions share one
        // that another client holds, only the first is tried and listed as unavailable.
        taken.insert(shortcut);
        switch (grab(action, shortcut)) {
        case HotKeyBackend::Grab::held:
            result.registered.append(action);
            result.held.insert(shortcut);
            break;
        case HotKeyBackend::Grab::taken:
            result.unavailable.insert(action);
            break;
        // Listed nowhere: the action gets no hot key, and it does not keep the retry timer
        // running.
        case HotKeyBackend::Grab::impossible:
            break;
        }
    }
    return result;
}

HotKeyRegistration::HotKeyRegistration(
    HotKeyBackend &backend, ShortcutStore &shortcuts, std::function<bool()> recordingActive, QObject *parent)
    : QObject(parent), m_backend(backend), m_shortcuts(shortcuts), m_recordingActive(std::move(recordingActive))
{ }

void HotKeyRegistration::start()
{
    if (!m_started) {
        const QPointer<HotKeyRegistration> self(this);
        m_backend.setOnPress([self](int id) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self,
                [self, id] {
                    if (!self)
                        return;
                    if (const std::optional<CaptureAction> action = CaptureActions::fromRawValue(id))
                        Q_EMIT self->actionPressed(*action);
                },
                Qt::QueuedConnection);
        });
        m_backend.setOnMappingChange([self] {
            if (self)
                self->update();
        });
        m_started = true;
    }
    if (!m_shortcutsObserver) {
        m_shortcutsObserver = connect(&m_shortcuts, &ShortcutStore::FramewrightShortcutsDidChange, this, [this] {
            update();
            Q_EMIT shortcutsApplied();
        });
    }
    update();
}

void HotKeyRegistration::retryUnavailable()
{
    if (m_shortcuts.unavailable().isEmpty() || !m_started)
        return;
    // From the first retry on, by the timer or by request, the wait of 2 s becomes 60 s. update()
    // leaves a running timer alone, so this interval lasts until the timer is stopped.
    if (m_regrabTimer)
        m_regrabTimer->setInterval(regrabInterval);
    update();
}

void HotKeyRegistration::update()
{
    m_backend.releaseAll();
    // While recording() holds, everything stays released and the store keeps its last results;
    // another update() is needed afterwards to get the keys back.
    if (m_shortcuts.recording())
        return;
    if (!m_regrabTimer) {
        m_regrabTimer = new QTimer(this);
        connect(m_regrabTimer, &QTimer::timeout, this, &HotKeyRegistration::retryUnavailable);
    }
    const Result registration = run(ShortcutStore::actions(), m_shortcuts.shortcuts(), ShortcutStore::whileRecording(),
        m_recordingActive && m_recordingActive(), [this](CaptureAction action, const Shortcut &shortcut) {
            return m_backend.grab(CaptureActions::rawValue(action), shortcut);
        });
    m_shortcuts.setOwnGrabs(registration.held);
    if (registration.unavailable != m_shortcuts.unavailable())
        m_shortcuts.setUnavailable(registration.unavailable);
    if (registration.unavailable.isEmpty())
        m_regrabTimer->stop();
    else if (!m_regrabTimer->isActive())
        m_regrabTimer->start(firstRegrabDelay);
}

// Clears the flag and the connection that start() tests, so a later start() sets everything up
// anew; the timer object is kept and only halted.
void HotKeyRegistration::stop()
{
    m_backend.releaseAll();
    if (m_started) {
        m_backend.setOnPress({});
        m_backend.setOnMappingChange({});
        m_started = false;
    }
    if (m_shortcutsObserver) {
        disconnect(m_shortcutsObserver);
        m_shortcutsObserver = {};
    }
    if (m_regrabTimer)
        m_regrabTimer->stop();
}
