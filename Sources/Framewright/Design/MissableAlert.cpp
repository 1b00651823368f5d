#include "Framewright/Design/MissableAlert.h"

#include "Framewright/Design/DesktopNoticeSink.h"

namespace MissableAlert {

void show(DesktopNoticeSink *sink, const QString &message, const QString &informativeText, std::function<void()> alert)
{
    DesktopNoticeSink::Notice notice;
    notice.title = message;
    notice.message = informativeText;
    notice.symbol = QStringLiteral("exclamationmark.triangle");
    DesktopNoticeSink::postOr(sink, notice, std::move(alert));
}

} // namespace MissableAlert
