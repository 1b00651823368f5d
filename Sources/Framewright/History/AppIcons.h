#pragma once

#include "FramewrightCore/Library/CaptureApp.h"

#include <QHash>
#include <QIcon>
#include <QString>

// The icons of the applications captures came from: the application's identifier is its desktop-file
// id, whose Icon entry is looked up in the icon theme (or taken as a file). Found icons are kept for
// the run; a miss is asked again next time.
class AppIcons
{
public:
    // A null icon when the capture has no application or none is found.
    QIcon icon(const CaptureApp &app);

    // The Icon entry of the desktop file with that id in the XDG application folders; empty when none.
    static QString iconName(const QString &desktopFileID);

private:
    QHash<QString, QIcon> m_cache;
};
