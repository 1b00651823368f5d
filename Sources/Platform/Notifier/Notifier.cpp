/*
 * Turns a notification's name into a call of the signal with that name on one shared object.
 */
#include "Platform/Notifier/Notifier.h"

#include <QMetaMethod>

Notifier &Notifier::shared()
{
    static Notifier *notifier = new Notifier; // lives as long as the process; never torn down mid-signal
    return *notifier;
}

const QStringList &Notifier::names()
{
    static const QStringList all {
        QStringLiteral("FramewrightLibraryDidChange"),
        QStringLiteral("FramewrightLibraryImageDidChange"),
        QStringLiteral("FramewrightCaptureEditorsDidChange"),
        QStringLiteral("FramewrightShortcutsDidChange"),
        QStringLiteral("FramewrightToolbarLookDidChange"),
    };
    return all;
}

bool Notifier::post(const QString &name, const QVariantMap &userInfo)
{
    if (!names().contains(name))
        return false;
    // The signal is looked up by text at run time, so names() must match the declarations letter
    // for letter. Directly connected receivers have run by the time this returns.
    return QMetaObject::invokeMethod(
        this, name.toLatin1().constData(), Qt::DirectConnection, Q_ARG(QVariantMap, userInfo));
}
