#pragma once

#include <QString>

#include <functional>

class DesktopNoticeSink;

// A failure a user may miss while the program shows no window (a capture that failed): the desktop's
// notification daemon tells it where one takes it, and the program's modal alert where none is there
// or the daemon did not take it. `alert` shows the modal alert; it runs at most once.
namespace MissableAlert {

void show(DesktopNoticeSink *sink, const QString &message, const QString &informativeText, std::function<void()> alert);

} // namespace MissableAlert
