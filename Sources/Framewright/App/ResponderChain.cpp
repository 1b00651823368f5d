/*
 * Finds out who answers a menu command and runs it. Application commands go to all ordinary
 * windows and window commands to the given window; any other name is looked up as a method without
 * arguments, from the focus widget upwards. canPerform() and perform() share that lookup, so both
 * settle on the same widget as long as the focus stays put.
 */
#include "Framewright/App/ResponderChain.h"

#include <QApplication>
#include <QMetaMethod>
#include <QWidget>

namespace ResponderChain {
namespace {

bool isApplicationCommand(const QString &command)
{
    return command == QLatin1String("hide") || command == QLatin1String("arrangeInFront");
}

bool isWindowCommand(const QString &command)
{
    return command == QLatin1String("performClose") || command == QLatin1String("performMiniaturize")
        || command == QLatin1String("performZoom");
}

QList<QWidget *> ordinaryWindows()
{
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        // The exact comparison leaves out popups, tool windows and other special top-level
        // widgets, so an open menu is neither minimised nor raised.
        if (widget->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            windows.append(widget);
    }
    return windows;
}

// The first object from the focus widget up to the window that has the method.
QObject *responder(const QByteArray &signature, QWidget *window)
{
    if (!window)
        return nullptr;
    QWidget *start = window->focusWidget();
    // Without a focus widget of its own, the window itself is the only one asked.
    if (!start || start->window() != window)
        start = window;
    for (QWidget *widget = start; widget; widget = widget->parentWidget()) {
        if (widget->metaObject()->indexOfMethod(signature.constData()) >= 0)
            return widget;
        // A dialog can have a parent widget in another window; stopping here keeps that window
        // from answering for it.
        if (widget == window)
            break;
    }
    return nullptr;
}

} // namespace

bool canPerform(const QString &command, QWidget *window)
{
    if (isApplicationCommand(command))
        return !ordinaryWindows().isEmpty();
    if (isWindowCommand(command))
        return window != nullptr;
    // "undo" is looked up as "undo()", so a method that needs an argument does not match.
    return responder(QMetaObject::normalizedSignature((command + QLatin1String("()")).toLatin1()), window) != nullptr;
}

bool perform(const QString &command, QWidget *window)
{
    if (command == QLatin1String("hide")) {
        for (QWidget *widget : ordinaryWindows())
            widget->showMinimized();
        return true;
    }
    if (command == QLatin1String("arrangeInFront")) {
        for (QWidget *widget : ordinaryWindows())
            widget->raise();
        return true;
    }
    if (!window)
        return false;
    if (command == QLatin1String("performClose"))
        return window->close();
    if (command == QLatin1String("performMiniaturize")) {
        window->showMinimized();
        return true;
    }
    if (command == QLatin1String("performZoom")) {
        window->isMaximized() ? window->showNormal() : window->showMaximized();
        return true;
    }
    QObject *target = responder(QMetaObject::normalizedSignature((command + QLatin1String("()")).toLatin1()), window);
    return target && QMetaObject::invokeMethod(target, command.toLatin1().constData());
}

} // namespace ResponderChain
