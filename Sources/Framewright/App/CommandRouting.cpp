/*
 * Carries a main menu command to whatever should answer it. Window and application commands are
 * handled here directly; the others become a method name, which answerer looks up through Qt's
 * meta-object system from the focus widget upwards. canPerform, title and perform repeat that
 * search on each call, so they follow the focus as it moves, and nothing is remembered between
 * them.
 */
#include "Framewright/App/CommandRouting.h"

#include <QApplication>
#include <QMetaMethod>
#include <QWidget>

namespace CommandRouting {
namespace {

using R = RoutedCommand;

// Popups, tool windows and tooltips are left out by their window type. Qt counts a minimised
// window as visible, so it stays in the list and can still be raised.
QList<QWidget *> ordinaryWindows()
{
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            windows.append(widget);
    }
    return windows;
}

// The first object from the focus widget up to the window that has the method.
QObject *answerer(const char *method, QWidget *window)
{
    if (!window || !method)
        return nullptr;
    // indexOfMethod needs the full signature, so "undo" is looked up as "undo()". Inherited slots
    // count as well: a QLineEdit answers undo, copy and paste with no code of its own.
    const QByteArray signature = QByteArray(method) + "()";
    QWidget *start = window->focusWidget();
    // A window may have no focus widget, or one that sits in another window; the search then
    // begins and ends at the window itself.
    if (!start || start->window() != window)
        start = window;
    for (QWidget *widget = start; widget; widget = widget->parentWidget()) {
        if (widget->metaObject()->indexOfMethod(signature.constData()) >= 0)
            return widget;
        // A dialog's parentWidget is often the window that opened it. Stopping here keeps an undo
        // in the dialog from reaching the document behind it.
        if (widget == window)
            break;
    }
    return nullptr;
}

} // namespace

// The names must match the widgets' methods letter for letter: nothing checks them at build time,
// and a renamed method simply leaves its command without an answerer. The null returned for none
// makes answerer find nobody.
const char *methodName(RoutedCommand command)
{
    switch (command) {
    case R::none:
        return nullptr;
    case R::hide:
        return "hide";
    case R::raiseAllWindows:
        return "raiseAllWindows";
    case R::closeWindow:
        return "closeWindow";
    case R::minimizeWindow:
        return "minimizeWindow";
    case R::toggleMaximized:
        return "toggleMaximized";
    case R::saveDocumentAs:
        return "saveDocumentAs";
    case R::showInFileManager:
        return "showInFileManager";
    case R::undo:
        return "undo";
    case R::redo:
        return "redo";
    case R::cut:
        return "cut";
    case R::copy:
        return "copy";
    case R::paste:
        return "paste";
    case R::selectAll:
        return "selectAll";
    case R::copyRecognizedText:
        return "copyRecognizedText";
    case R::focusSearch:
        return "focusSearch";
    case R::toggleSidebar:
        return "toggleSidebar";
    case R::toggleInspector:
        return "toggleInspector";
    case R::zoomIn:
        return "zoomIn";
    case R::zoomOut:
        return "zoomOut";
    case R::zoomToActualSize:
        return "zoomToActualSize";
    case R::zoomToFit:
        return "zoomToFit";
    case R::selectMoveTool:
        return "selectMoveTool";
    case R::selectArrowTool:
        return "selectArrowTool";
    case R::selectRectangleTool:
        return "selectRectangleTool";
    case R::selectHighlighterTool:
        return "selectHighlighterTool";
    case R::selectPenTool:
        return "selectPenTool";
    case R::selectTextTool:
        return "selectTextTool";
    case R::selectStepTool:
        return "selectStepTool";
    case R::selectRedactTool:
        return "selectRedactTool";
    case R::cropImage:
        return "cropImage";
    }
    return nullptr;
}

// The window and application commands are settled before the search, so the focus widget has no
// say in them.
bool canPerform(RoutedCommand command, QWidget *window)
{
    switch (command) {
    case R::none:
        return false;
    case R::hide:
    case R::raiseAllWindows:
        return !ordinaryWindows().isEmpty();
    case R::closeWindow:
    case R::minimizeWindow:
    case R::toggleMaximized:
        return window != nullptr;
    default:
        break;
    }
    const char *method = methodName(command);
    QObject *target = answerer(method, window);
    if (!target)
        return false;
    // An answerer that knows when its commands make sense says so (an editor while it crops).
    bool enabled = true;
    // The answerer receives the bare method name, such as "undo". Without a validateCommand,
    // enabled keeps its starting value and the command may run.
    if (target->metaObject()->indexOfMethod("validateCommand(QString)") >= 0)
        QMetaObject::invokeMethod(
            target, "validateCommand", Q_RETURN_ARG(bool, enabled), Q_ARG(QString, QString::fromLatin1(method)));
    return enabled;
}

QString title(RoutedCommand command, QWidget *window)
{
    const char *method = methodName(command);
    QObject *target = answerer(method, window);
    QString answer;
    if (target && target->metaObject()->indexOfMethod("commandTitle(QString)") >= 0)
        QMetaObject::invokeMethod(
            target, "commandTitle", Q_RETURN_ARG(QString, answer), Q_ARG(QString, QString::fromLatin1(method)));
    return answer;
}

// Does not ask validateCommand; a caller that wants its verdict has to call canPerform first.
bool perform(RoutedCommand command, QWidget *window)
{
    switch (command) {
    case R::none:
        return false;
    case R::hide:
        // The list is a fresh copy, so changing the windows' state does not disturb the loop.
        for (QWidget *widget : ordinaryWindows())
            widget->showMinimized();
        return true;
    case R::raiseAllWindows:
        for (QWidget *widget : ordinaryWindows())
            widget->raise();
        return true;
    case R::closeWindow:
        // close() answers false when the window refuses, for example because its close event was
        // ignored.
        return window && window->close();
    case R::minimizeWindow:
        if (!window)
            return false;
        window->showMinimized();
        return true;
    case R::toggleMaximized:
        if (!window)
            return false;
        window->isMaximized() ? window->showNormal() : window->showMaximized();
        return true;
    default:
        break;
    }
    const char *method = methodName(command);
    QObject *target = answerer(method, window);
    // True means that the method was found and called; whatever the method itself returns is not
    // passed on.
    return target && QMetaObject::invokeMethod(target, method);
}

} // namespace CommandRouting
