/*
 * Keeps the shortcut of each action in memory, stores the differences from the defaults in the
 * preferences, and records new shortcuts from the keyboard. While a recording runs, an
 * application-wide event filter turns key events into ShortcutKeyEvents for consume(), which sets,
 * clears or refuses a shortcut. Ending a recording goes through cancelRecording(), also after a
 * success, so that the filter and the observers are released in one place. Changes of the
 * shortcuts are put in memory and in the preferences before FramewrightShortcutsDidChange is
 * emitted, so its receivers read the finished state.
 */
#include "Framewright/Shortcuts/ShortcutStore.h"

#include "Framewright/Shortcuts/SystemScreenshotKeys.h"
#include "Framewright/Shortcuts/SystemShortcutSource.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

namespace {

using A = CaptureAction;

// These three keys act as commands only without modifiers; Ctrl+Delete, for example, is recorded
// like other combinations.
constexpr int deleteKey = KeyCodes::raw(KeyCode::backspace);
constexpr int forwardDeleteKey = KeyCodes::raw(KeyCode::forwardDelete);
constexpr int escapeKey = KeyCodes::raw(KeyCode::escape);
constexpr qint64 largestKeyCode = 65535;

// Booleans, doubles and numeric strings do not count, though QVariant could convert them; an array
// holding one leaves the default in force.
bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// What one stored entry says: keep the default (not an array of integers), no shortcut, or a shortcut.
// (A plain struct rather than a nested optional, which GCC 12's optimiser warns about wrongly.)
struct StoredEntry
{
    enum class Kind { keepDefault, none, shortcut } kind = Kind::keepDefault;
    Shortcut shortcut;
};

// The order of the checks decides between the default and no shortcut: a string or ["a", 1] keeps
// the default, while [] and [5] mean that the action has none.
StoredEntry shortcutOfEntry(const QVariant &entry)
{
    if (entry.typeId() != QMetaType::QVariantList)
        return {};
    const QVariantList list = entry.toList();
    for (const QVariant &item : list) {
        if (!isInteger(item))
            return {};
    }
    if (list.size() != 2)
        return { StoredEntry::Kind::none, {} };
    bool keyOk = false;
    bool modifiersOk = false;
    const qint64 key = list[0].toLongLong(&keyOk);
    const qint64 modifiers = list[1].toLongLong(&modifiersOk);
    // Values that no key event gives (a negative or out-of-range key code, negative modifiers)
    // cannot name a key: the action has no shortcut, as for any other malformed entry.
    if (!keyOk || !modifiersOk || key < 0 || key > largestKeyCode || modifiers < 0)
        return { StoredEntry::Kind::none, {} };
    const Modifiers held = ModifierKeys::fromStored(quint64(modifiers));
    // The same rule as in consume(): without Ctrl, Alt or Super only a key that stands alone is
    // accepted, so the preferences cannot bring in what the recorder refuses.
    if (!(held & ModifierKeys::nonShift) && !Shortcut::standsAlone(int(key)))
        return { StoredEntry::Kind::none, {} };
    return { StoredEntry::Kind::shortcut, Shortcut(int(key), held) };
}

} // namespace

ShortcutStore::ShortcutStore(PreferencesStore &preferences, CapturePlatform &platform, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_platform(&platform)
{
    m_shortcuts = load(m_preferences.completeView());
    m_systemShortcuts = detectSystemShortcuts();
}

// Without a platform, ShortcutKeyEvent::from() falls back on what the key event itself carries.
ShortcutStore::ShortcutStore(PreferencesStore &preferences, const SystemShortcutSource *systemKeys, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_systemKeys(systemKeys)
{
    m_shortcuts = load(m_preferences.completeView());
    m_systemShortcuts = detectSystemShortcuts();
}

ShortcutStore::~ShortcutStore()
{
    removeMonitors();
}

// The order here is also the order of actions(), and so decides which action conflict() names
// first. An action left out of the groups would be neither loaded nor stored.
const QList<ShortcutStore::Group> &ShortcutStore::groups()
{
    static const QList<Group> list {
        { QStringLiteral("Capture"),
            { A::allInOne, A::area, A::areaSnap, A::previous, A::window, A::fullscreen, A::scrolling, A::timer, A::ocr,
                A::pin, A::areaCopy, A::areaSave, A::areaEdit, A::desktop } },
        { QStringLiteral("Recording"),
            { A::recording, A::pauseRecording, A::restartRecording, A::drawOnScreen, A::clearDrawings } },
        { QStringLiteral("Quick Access"),
            { A::toggleCards, A::saveAllCards, A::closeAllCards, A::restoreLastCard, A::captureHistory } },
        { QStringLiteral("Pins"), { A::pinLast, A::pinFile, A::togglePins, A::closePins } },
        { QStringLiteral("Library and editor"), { A::history, A::editLast, A::openFile, A::openClipboard } },
    };
    return list;
}

const QList<CaptureAction> &ShortcutStore::actions()
{
    static const QList<CaptureAction> list = [] {
        QList<CaptureAction> all;
        for (const Group &group : groups())
            all += group.actions;
        return all;
    }();
    return list;
}

// An action without an entry has no shortcut by default. Since only differences are stored, a
// change to this table also changes the shortcut of users who have no entry of their own for that
// action.
const QHash<CaptureAction, Shortcut> &ShortcutStore::defaults()
{
    constexpr Modifiers ctrlAltSuper = Modifier::ctrl | Modifier::alt | Modifier::super;
    static const QHash<CaptureAction, Shortcut> table {
        { A::allInOne, Shortcut(KeyCode::digit1, ctrlAltSuper) },
        { A::area, Shortcut(KeyCode::digit4, ctrlAltSuper) },
        { A::fullscreen, Shortcut(KeyCode::digit3, ctrlAltSuper) },
        { A::recording, Shortcut(KeyCode::digit5, ctrlAltSuper) },
        { A::ocr, Shortcut(KeyCode::digit6, ctrlAltSuper) },
        { A::drawOnScreen, Shortcut(KeyCode::d, ctrlAltSuper) },
        { A::clearDrawings, Shortcut(KeyCode::e, ctrlAltSuper) },
    };
    return table;
}

const QSet<CaptureAction> &ShortcutStore::whileRecording()
{
    static const QSet<CaptureAction> set { A::drawOnScreen, A::clearDrawings };
    return set;
}

// Starts from the defaults and lets each valid entry replace or remove one, so a missing or
// malformed map gives the defaults. Entries under unknown names are ignored. Two actions may end
// up with the same shortcut; conflict() reports that.
QHash<CaptureAction, Shortcut> ShortcutStore::load(const QVariantMap &completeView)
{
    QHash<CaptureAction, Shortcut> result = defaults();
    const QVariant stored = completeView.value(storedKey);
    if (stored.typeId() != QMetaType::QVariantMap)
        return result;
    const QVariantMap entries = stored.toMap();
    for (CaptureAction action : actions()) {
        const auto it = entries.constFind(CaptureActions::caseName(action));
        if (it == entries.cend())
            continue;
        const StoredEntry parsed = shortcutOfEntry(*it);
        if (parsed.kind == StoredEntry::Kind::shortcut)
            result.insert(action, parsed.shortcut);
        else if (parsed.kind == StoredEntry::Kind::none)
            result.remove(action);
    }
    return result;
}

// An action that equals its default is left out, one that lost its default is written as an empty
// list, which load() reads as none, and otherwise the key code and modifiers are written as a
// pair.
QVariant ShortcutStore::storedForm(const QHash<CaptureAction, Shortcut> &shortcuts)
{
    QVariantMap entries;
    for (CaptureAction action : actions()) {
        const auto current = shortcuts.constFind(action);
        const auto builtIn = defaults().constFind(action);
        const bool hasCurrent = current != shortcuts.cend();
        const bool hasDefault = builtIn != defaults().cend();
        // The presence test comes first because neither iterator may be dereferenced at the end of
        // its table.
        if (hasCurrent == hasDefault && (!hasCurrent || *current == *builtIn))
            continue;
        entries.insert(CaptureActions::caseName(action),
            hasCurrent ? QVariantList { qint64(current->keyCode), qint64(ModifierKeys::stored(current->modifiers)) }
                       : QVariantList {});
    }
    return entries.isEmpty() ? QVariant() : QVariant(entries);
}

std::optional<Shortcut> ShortcutStore::shortcut(CaptureAction action) const
{
    const auto it = m_shortcuts.constFind(action);
    if (it == m_shortcuts.cend())
        return std::nullopt;
    return *it;
}

// Emits no FramewrightShortcutsDidChange: the hot-key registration calls this and runs again after
// that signal, so the two would keep starting each other.
void ShortcutStore::setUnavailable(const QSet<CaptureAction> &actionSet)
{
    if (actionSet == m_unavailable)
        return;
    m_unavailable = actionSet;
    Q_EMIT unavailableChanged();
}

// Only the first reason found is given: the desktop's keys, then another action, then a key held
// by another client.
std::optional<QString> ShortcutStore::conflict(CaptureAction action) const
{
    const auto own = shortcut(action);
    if (!own)
        return std::nullopt;
    if (m_systemShortcuts.contains(*own))
        return own->description() + QLatin1String(" is used by desktop screenshots.");
    for (CaptureAction other : actions()) {
        // Own is known to hold a value here, so an action without a shortcut never matches.
        if (other != action && shortcut(other) == own)
            return own->description() + QLatin1String(" is also used by ") + CaptureActions::title(other) + u'.';
    }
    if (m_unavailable.contains(action))
        return QStringLiteral("Used by another app.");
    return std::nullopt;
}

bool ShortcutStore::hasSystemKeys() const
{
    for (const auto &key : SystemScreenshotKeys::takeOverKeys()) {
        // An action without a shortcut counts as different.
        if (shortcut(key.action) != key.shortcut)
            return false;
    }
    return true;
}

// Our own grabs are subtracted, or the application's hot keys would be reported as conflicts with
// the desktop. They must therefore be up to date before reloadSystemShortcuts() runs.
QSet<Shortcut> ShortcutStore::detectSystemShortcuts() const
{
    if (m_systemKeys)
        return m_systemKeys->systemShortcuts() - m_ownGrabs;
    return m_platform ? SystemScreenshotKeys::detect(*m_platform) - m_ownGrabs : QSet<Shortcut>();
}

void ShortcutStore::reloadSystemShortcuts()
{
    const QSet<Shortcut> detected = detectSystemShortcuts();
    if (detected == m_systemShortcuts)
        return;
    m_systemShortcuts = detected;
    Q_EMIT systemShortcutsChanged();
}

void ShortcutStore::restoreDefaults()
{
    m_preferences.remove(storedKey);
    // Nothing needs saving: the defaults are what load() gives when the key is absent.
    m_shortcuts = defaults();
    Q_EMIT shortcutsChanged();
    postChange();
}

void ShortcutStore::startRecording(CaptureAction action)
{
    if (m_recording == action)
        return;
    // Another action may be recording still; its filter and connections go first, so that they are
    // not installed twice and the focus window is taken anew.
    removeMonitors();
    m_recording = action;
    setHeldModifiers({});
    setRefused(false);
    Q_EMIT recordingChanged();

    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        m_monitoring = true;
    }
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_observers.append(
            connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    cancelRecording();
            }));
        m_focusWindow = QGuiApplication::focusWindow();
        // Without a focus window at the start focus is not watched, since the first window to gain
        // it would end the recording at once.
        if (m_focusWindow) {
            m_observers.append(connect(gui, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
                if (focus != m_focusWindow)
                    cancelRecording();
            }));
        }
    }
    postChange();
}

// Each combination is first taken from whatever action has it, then given to its own, so no two
// actions share it afterwards. An action that loses its shortcut this way is left with none, not
// with its default.
void ShortcutStore::takeOverSystemKeys()
{
    for (const auto &key : SystemScreenshotKeys::takeOverKeys()) {
        for (CaptureAction action : actions()) {
            if (shortcut(action) == key.shortcut)
                m_shortcuts.remove(action);
        }
        m_shortcuts.insert(key.action, key.shortcut);
    }
    Q_EMIT shortcutsChanged();
    save();
    postChange();
}

void ShortcutStore::cancelRecording()
{
    if (!m_recording)
        return;
    // The recording is reset before the signals go out, so their receivers already see it as
    // ended; a nested call returns at the top.
    removeMonitors();
    m_recording.reset();
    setHeldModifiers({});
    setRefused(false);
    Q_EMIT recordingChanged();
    postChange();
}

// Only modifier changes are passed on during a recording; every key down is swallowed, whether it
// is stored, refused or has no key code.
bool ShortcutStore::consume(const ShortcutKeyEvent &event)
{
    if (!m_recording)
        return false;
    const Modifiers masked = event.modifiers & ModifierKeys::all;
    if (event.kind == ShortcutKeyEvent::Kind::modifiersChanged) {
        setHeldModifiers(masked);
        // Releasing the last modifier keeps the refusal, so the hint stays until a modifier is
        // held or the recording ends.
        if (masked)
            setRefused(false);
        return false;
    }
    if (!event.keyCode)
        return true; // a key outside the key-code space cannot be stored; it is swallowed unchanged
    const int key = *event.keyCode;
    // Copied because setShortcut() emits a signal, and a receiver could end the recording before
    // the action is used again.
    const CaptureAction action = *m_recording;
    if ((key == deleteKey || key == forwardDeleteKey) && !masked) {
        setShortcut(action, std::nullopt);
        save();
        cancelRecording();
        return true;
    }
    if (key == escapeKey && !masked) {
        cancelRecording();
        return true;
    }
    if (!(event.modifiers & ModifierKeys::nonShift) && !Shortcut::standsAlone(key)) {
        // A held key repeats; only its first press beeps.
        if (event.isRepeat)
            return true;
        Q_EMIT beepWanted();
        setRefused(true);
        return true;
    }
    setShortcut(action, Shortcut(key, masked));
    // Saved before cancelRecording(), whose closing signal announces both the new shortcut and the
    // end of the recording.
    save();
    cancelRecording();
    return true;
}

bool ShortcutStore::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_recording)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claim every key, so that no menu or widget shortcut fires while a shortcut is recorded.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (const auto keyEvent = ShortcutKeyEvent::from(*static_cast<QKeyEvent *>(event), m_platform))
            return consume(*keyEvent);
        // from() gives a value for every key press, so what arrives here is the release of an
        // ordinary key, which is delivered as usual.
        return event->type() == QEvent::KeyPress;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
        // The click still reaches its target, so clicking the field that is recording ends that
        // recording and starts a new one.
        cancelRecording();
        return false;
    default:
        return QObject::eventFilter(watched, event);
    }
}

// Changes memory only; callers save and announce the change themselves.
void ShortcutStore::setShortcut(CaptureAction action, std::optional<Shortcut> value)
{
    if (value)
        m_shortcuts.insert(action, *value);
    else
        m_shortcuts.remove(action);
    Q_EMIT shortcutsChanged();
}

void ShortcutStore::setHeldModifiers(Modifiers modifiers)
{
    // A modifier event can pass the application's filter for the window and again for the widget;
    // the second pass finds the same value and emits nothing.
    if (modifiers == m_heldModifiers)
        return;
    m_heldModifiers = modifiers;
    Q_EMIT heldModifiersChanged();
}

void ShortcutStore::setRefused(bool refused)
{
    if (refused == m_refused)
        return;
    m_refused = refused;
    Q_EMIT refusedChanged();
}

// Can be called at any time, also when nothing is installed. It leaves the recording itself alone,
// which lets startRecording() switch actions without reporting an end in between.
void ShortcutStore::removeMonitors()
{
    if (m_monitoring) {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(this);
        m_monitoring = false;
    }
    for (const QMetaObject::Connection &connection : std::as_const(m_observers))
        disconnect(connection);
    m_observers.clear();
    m_focusWindow.clear();
}

void ShortcutStore::save()
{
    // When all shortcuts equal the defaults the stored form is an invalid QVariant, which stands
    // for no stored key.
    m_preferences.set(storedKey, storedForm(m_shortcuts));
}

// Comes last in each operation that uses it, because receivers register the hot keys from the
// state they find.
void ShortcutStore::postChange()
{
    Q_EMIT FramewrightShortcutsDidChange();
}
