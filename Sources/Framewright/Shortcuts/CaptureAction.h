#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

class QAction;
class QObject;
class ShortcutStore;

// The user actions. The raw value is the data of every menu action that runs one and the identifier
// of its global hot key; the case name is the key under which a changed shortcut is stored.
enum class CaptureAction : int {
    allInOne = 0,
    area = 1,
    previous = 2,
    fullscreen = 3,
    window = 4,
    scrolling = 5,
    timer = 6,
    ocr = 7,
    recording = 8,
    desktop = 9,
    pin = 10,
    history = 11,
    areaCopy = 12,
    areaSave = 13,
    areaEdit = 14,
    pauseRecording = 15,
    restartRecording = 16,
    toggleCards = 17,
    saveAllCards = 18,
    closeAllCards = 19,
    restoreLastCard = 20,
    pinLast = 21,
    pinFile = 22,
    togglePins = 23,
    closePins = 24,
    editLast = 25,
    openFile = 26,
    openClipboard = 27,
    captureHistory = 28,
    drawOnScreen = 29,
    clearDrawings = 30,
    areaSnap = 31,
};

inline size_t qHash(CaptureAction action, size_t seed = 0)
{
    return ::qHash(int(action), seed);
}

namespace CaptureActions {

// How many actions there are; their raw values are 0 … count - 1.
inline constexpr int count = 32;

// Every action in raw-value order.
const QList<CaptureAction> &all();

// The action of a raw value 0 … 31; nothing for any other number.
std::optional<CaptureAction> fromRawValue(qint64 rawValue);
inline int rawValue(CaptureAction action)
{
    return int(action);
}

QString caseName(CaptureAction action);
std::optional<CaptureAction> fromCaseName(const QString &name);

QString title(CaptureAction action);
// The symbol name of the action's icon (see Design/SymbolIcons.h).
QString symbol(CaptureAction action);

// The title, followed by the action's shortcut in parentheses when it has one:
// "Capture Area (Ctrl+Alt+Super+4)". Tooltips of the capture bar and the library use it.
QString helpTitle(CaptureAction action, const ShortcutStore &shortcuts);

// A new menu action: the title (followed by a tab and the shortcut in the desktop's words, which
// the menu shows in the key column), the shortcut as its key sequence when the action has one, the
// action's raw value as data, and the symbol's icon. The caller connects triggered().
QAction *menuItem(CaptureAction action, const ShortcutStore &shortcuts, QObject *parent);

} // namespace CaptureActions
