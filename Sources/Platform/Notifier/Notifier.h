#pragma once

#include <QObject>
#include <QVariantMap>

// The application-wide notifications. Each signal keeps the name the rest of the program knows it by;
// the user info carries what the poster chose to say (an item identifier, a changed key...).
class Notifier : public QObject
{
    Q_OBJECT

public:
    static Notifier &shared();

    static const QStringList &names();
    // Emits the signal of that name; false for a name that is not one of names().
    bool post(const QString &name, const QVariantMap &userInfo = {});

Q_SIGNALS:
    void FramewrightLibraryDidChange(const QVariantMap &userInfo);
    void FramewrightLibraryImageDidChange(const QVariantMap &userInfo);
    void FramewrightCaptureEditorsDidChange(const QVariantMap &userInfo);
    void FramewrightShortcutsDidChange(const QVariantMap &userInfo);
    void FramewrightToolbarLookDidChange(const QVariantMap &userInfo);

private:
    Notifier() = default;
};
