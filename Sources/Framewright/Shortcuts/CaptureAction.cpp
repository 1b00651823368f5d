#include "Framewright/Shortcuts/CaptureAction.h"

#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Shortcuts/ShortcutStore.h"

#include <QAction>

#include <array>

namespace CaptureActions {
namespace {

struct Row
{
    const char *caseName;
    const char *title;
    const char *symbol;
};

// Indexed by raw value.
constexpr std::array<Row, 32> rows { {
    { "allInOne", "All in One", "square.grid.2x2" },
    { "area", "Capture Area", "viewfinder" },
    { "previous", "Capture Previous Area", "arrow.counterclockwise" },
    { "fullscreen", "Capture Full Screen", "display" },
    { "window", "Capture Window", "macwindow" },
    { "scrolling", "Scrolling Capture", "arrow.down.doc" },
    { "timer", "Self-Timer Capture", "timer" },
    { "ocr", "Capture Text", "text.viewfinder" },
    { "recording", "Record Screen", "record.circle" },
    { "desktop", "Hide Desktop Icons", "eye.slash" },
    { "pin", "Pin to Screen", "pin" },
    { "history", "Library", "photo.on.rectangle" },
    { "areaCopy", "Capture Area and Copy", "doc.on.clipboard" },
    { "areaSave", "Capture Area and Save", "square.and.arrow.down" },
    { "areaEdit", "Capture Area and Edit", "pencil" },
    { "pauseRecording", "Pause or Resume Recording", "pause.circle" },
    { "restartRecording", "Restart Recording", "arrow.clockwise.circle" },
    { "toggleCards", "Hide or Show Quick Access", "rectangle.stack" },
    { "saveAllCards", "Save All Cards", "square.and.arrow.down.on.square" },
    { "closeAllCards", "Close All Cards", "xmark.square" },
    { "restoreLastCard", "Bring Back the Last Card", "arrow.uturn.backward.square" },
    { "pinLast", "Pin the Last Screenshot", "pin" },
    { "pinFile", "Pin an Image File\u2026", "pin.square" },
    { "togglePins", "Hide or Show Pins", "pin.slash" },
    { "closePins", "Close All Pins", "xmark.circle" },
    { "editLast", "Edit the Last Screenshot", "pencil.and.outline" },
    { "openFile", "Open File\u2026", "folder" },
    { "openClipboard", "Open from Clipboard", "doc.on.clipboard" },
    { "captureHistory", "Capture History", "clock.arrow.circlepath" },
    { "drawOnScreen", "Draw on Screen", "pencil.tip" },
    { "clearDrawings", "Clear Drawings", "eraser" },
    { "areaSnap", "Capture Area with Snapping", "rectangle.dashed" },
} };

const Row &row(CaptureAction action)
{
    return rows[size_t(rawValue(action))];
}

} // namespace

const QList<CaptureAction> &all()
{
    static const QList<CaptureAction> actions = [] {
        QList<CaptureAction> list;
        for (int raw = 0; raw < int(rows.size()); ++raw)
            list.append(CaptureAction(raw));
        return list;
    }();
    return actions;
}

std::optional<CaptureAction> fromRawValue(qint64 raw)
{
    if (raw < 0 || raw >= qint64(rows.size()))
        return std::nullopt;
    return CaptureAction(int(raw));
}

QString caseName(CaptureAction action)
{
    return QLatin1String(row(action).caseName);
}

std::optional<CaptureAction> fromCaseName(const QString &name)
{
    for (size_t raw = 0; raw < rows.size(); ++raw) {
        if (name == QLatin1String(rows[raw].caseName))
            return CaptureAction(int(raw));
    }
    return std::nullopt;
}

QString title(CaptureAction action)
{
    return QString::fromUtf8(row(action).title);
}

QString symbol(CaptureAction action)
{
    return QLatin1String(row(action).symbol);
}

QString helpTitle(CaptureAction action, const ShortcutStore &shortcuts)
{
    const auto shortcut = shortcuts.shortcut(action);
    if (!shortcut)
        return title(action);
    return title(action) + QLatin1String(" (") + shortcut->description() + u')';
}

QAction *menuItem(CaptureAction action, const ShortcutStore &shortcuts, QObject *parent)
{
    auto *item = new QAction(title(action), parent);
    if (const auto shortcut = shortcuts.shortcut(action)) {
        item->setShortcut(shortcut->keyEquivalent());
        // A menu shows the words after the tab instead of Qt's own names for the key ("Meta").
        item->setText(title(action) + QLatin1Char('\t') + shortcut->description());
    }
    item->setData(rawValue(action));
    item->setIcon(SymbolIcons::icon(symbol(action)));
    return item;
}

} // namespace CaptureActions
