/*
 * Keeps one fetched answer in m_content and decides when it is replaced or dropped. Screen signals
 * lead to screenConfigurationChanged, which empties the cache and starts the m_pending timer,
 * whose timeout runs refreshNow to fill it again. A call to current fills it as well when the
 * cached answer falls short, while fresh goes past it.
 */
#include "Framewright/Capture/ScreenContentList.h"

#include "Platform/Capture/CapturePlatform.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

ScreenContentList::ScreenContentList(
    std::shared_ptr<ShareableContentSource> source, std::function<bool()> permissionGranted, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_permissionGranted(std::move(permissionGranted))
{
    m_pending.setSingleShot(true);
    m_pending.setInterval(refreshDelayMs);
    // Qt's default coarse timer may be off by 5%, here 15 ms.
    m_pending.setTimerType(Qt::PreciseTimer);
    connect(&m_pending, &QTimer::timeout, this, &ScreenContentList::refreshNow);

    // Without a GUI application there are no screens to watch, and the cache changes only through
    // current and refreshes.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
            watchScreen(screen);
            screenConfigurationChanged();
        });
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &ScreenContentList::screenConfigurationChanged);
        connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &ScreenContentList::screenConfigurationChanged);
        for (QScreen *screen : QGuiApplication::screens())
            watchScreen(screen);
    }
}

ScreenContentList *ScreenContentList::over(CapturePlatform &platform)
{
    // The list made below becomes a direct child of the platform, which is how the next call finds
    // it.
    if (auto *list = platform.findChild<ScreenContentList *>(QString(), Qt::FindDirectChildrenOnly))
        return list;
    // Its windows are read on a connection of their own, so that the GUI thread's reads never wait
    // behind a grab.
    return new ScreenContentList(std::make_shared<PlatformShareableContentSource>(platform), {}, &platform);
}

void ScreenContentList::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &ScreenContentList::screenConfigurationChanged);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &ScreenContentList::screenConfigurationChanged);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &ScreenContentList::screenConfigurationChanged);
}

CaptureResult<ShareableContent> ScreenContentList::current(const QList<quint32> &displays, const QSet<quint32> &windows)
{
    if (m_content) {
        const QSet<quint32> knownDisplays = m_content->displayIDs();
        const QSet<quint32> knownWindows = m_content->windowIDs();
        // With display 1 and window 10 cached, a request for display 1 and windows 10 and 11 is
        // not covered and fetches again.
        bool covered = knownWindows.contains(windows);
        for (const quint32 id : displays)
            covered = covered && knownDisplays.contains(id);
        if (covered)
            return *m_content;
    }
    CaptureResult<ShareableContent> answer = m_source->fetch();
    if (answer.ok())
        m_content = answer.value();
    return answer;
}

CaptureResult<ShareableContent> ScreenContentList::fresh()
{
    return m_source->fetch();
}

void ScreenContentList::refreshSoon()
{
    // Starting a running timer restarts it: calls at 0 and 200 ms give one refresh, at 500 ms.
    m_pending.start();
}

void ScreenContentList::refreshNow()
{
    // When permission is denied the request is dropped, not postponed, and the cache stays.
    if (m_permissionGranted && !m_permissionGranted())
        return;
    CaptureResult<ShareableContent> answer = m_source->fetch();
    if (answer.ok())
        m_content = answer.value();
}

void ScreenContentList::screenConfigurationChanged()
{
    // Dropped before the delay, so that a capture within those 300 ms fetches instead of using the
    // old screens.
    m_content.reset();
    refreshSoon();
}
