#pragma once

#include "Framewright/Shortcuts/CaptureAction.h"
#include "Framewright/Shortcuts/Shortcut.h"
#include "Framewright/Shortcuts/ShortcutKeyEvent.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>

#include <functional>
#include <optional>

class CapturePlatform;
class PreferencesStore;
class SystemShortcutSource;
class QWindow;

// The global shortcut of every CaptureAction: the built-in defaults, the user's changes (kept under
// "globalShortcuts" as differences from the defaults), conflicts, and the recording of a new
// shortcut from the keyboard. Every change is announced with FramewrightShortcutsDidChange, after
// which the hot keys are registered again and the menus rebuilt.
//
// GUI thread only. The owner creates one store over the application's preferences.
class ShortcutStore : public QObject
{
    Q_OBJECT

public:
    struct Group
    {
        QString title;
        QList<CaptureAction> actions;
    };

    // On the desktop: `platform` tells the desktop's screenshot keys in use now (through
    // SystemScreenshotKeys::detect) and names the keys of recorded key events; it outlives the store.
    ShortcutStore(PreferencesStore &preferences, CapturePlatform &platform, QObject *parent = nullptr);
    // `systemKeys` tells the desktop's screenshot keys in use now (none without it) and outlives the
    // store; a recorded key event's own key speaks for it.
    explicit ShortcutStore(
        PreferencesStore &preferences, const SystemShortcutSource *systemKeys = nullptr, QObject *parent = nullptr);
    ~ShortcutStore() override;

    static inline const QString storedKey = QStringLiteral("globalShortcuts");

    // The layout of the Shortcuts pane: five groups that hold every action once.
    static const QList<Group> &groups();
    // The actions of groups() in order; every loop of the store follows it.
    static const QList<CaptureAction> &actions();
    static const QHash<CaptureAction, Shortcut> &defaults();
    // Actions whose hot keys exist only while a screen recording runs.
    static const QSet<CaptureAction> &whileRecording();

    // The shortcuts that the stored form (the complete preferences view) gives.
    static QHash<CaptureAction, Shortcut> load(const QVariantMap &completeView);
    // The stored form of a set of shortcuts: the differences from the defaults, or an invalid
    // QVariant when there are none (the key is then removed).
    static QVariant storedForm(const QHash<CaptureAction, Shortcut> &shortcuts);

    std::optional<Shortcut> shortcut(CaptureAction action) const;
    const QHash<CaptureAction, Shortcut> &shortcuts() const { return m_shortcuts; }
    QSet<CaptureAction> unavailable() const { return m_unavailable; }
    // Written by the hot-key registration: the actions whose key another client holds.
    void setUnavailable(const QSet<CaptureAction> &actions);
    std::optional<CaptureAction> recording() const { return m_recording; }
    Modifiers heldModifiers() const { return m_heldModifiers; }
    bool refused() const { return m_refused; }
    QSet<Shortcut> systemShortcuts() const { return m_systemShortcuts; }

    // The combinations that this application's own hot keys hold; the desktop key detection sees
    // them grabbed too and leaves them out. Set by the hot-key registration.
    void setOwnGrabs(const QSet<Shortcut> &grabs) { m_ownGrabs = grabs; }
    // Whether one of this application's hot keys holds the combination now.
    bool holds(const Shortcut &combination) const { return m_ownGrabs.contains(combination); }

    // The warning shown beside the action in the Shortcuts pane, or nothing.
    std::optional<QString> conflict(CaptureAction action) const;
    // Whether each desktop screenshot key of SystemScreenshotKeys::takeOverKeys() is the shortcut of
    // its action.
    bool hasSystemKeys() const;
    // Detects the desktop's screenshot keys again; publishes only a change.
    void reloadSystemShortcuts();

    void restoreDefaults();
    void startRecording(CaptureAction action);
    void takeOverSystemKeys();
    void cancelRecording();

    // The recording's handling of one key event: answers whether the event was used (and is then
    // not delivered further). The event filter calls it; so do tests.
    bool consume(const ShortcutKeyEvent &event);

Q_SIGNALS:
    // Any change: a shortcut, the recording of one, what is unavailable.
    void FramewrightShortcutsDidChange();
    void shortcutsChanged();
    void unavailableChanged();
    void recordingChanged();
    void heldModifiersChanged();
    void refusedChanged();
    void systemShortcutsChanged();
    // A key the recording refuses was pressed: the program sounds the refusal.
    void beepWanted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSet<Shortcut> detectSystemShortcuts() const;
    void setShortcut(CaptureAction action, std::optional<Shortcut> shortcut);
    void setHeldModifiers(Modifiers modifiers);
    void setRefused(bool refused);
    void removeMonitors();
    void save();
    void postChange();

    PreferencesStore &m_preferences;
    CapturePlatform *m_platform = nullptr;
    const SystemShortcutSource *m_systemKeys = nullptr;
    QHash<CaptureAction, Shortcut> m_shortcuts;
    QSet<CaptureAction> m_unavailable;
    std::optional<CaptureAction> m_recording;
    Modifiers m_heldModifiers;
    bool m_refused = false;
    QSet<Shortcut> m_systemShortcuts;
    QSet<Shortcut> m_ownGrabs;

    bool m_monitoring = false;
    QList<QMetaObject::Connection> m_observers;
    QPointer<QWindow> m_focusWindow;
};
