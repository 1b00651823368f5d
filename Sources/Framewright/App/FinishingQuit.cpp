/*
 * An event filter on the application object swallows the quit event while the work runs, asks the
 * work to finish and starts a single-shot timer. Whichever reports first, the work or the timer,
 * leads to release(), which lets quits through from then on and asks for one again. The
 * application object must exist before this is built, or nothing is watched.
 */
#include "Framewright/App/FinishingQuit.h"

#include "Platform/Log/SystemLog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

FinishingQuit::FinishingQuit(Work work, std::chrono::milliseconds bound, std::function<void()> quit, QObject *parent)
    : QObject(parent)
    , m_work(std::move(work))
    , m_quit(quit ? std::move(quit) : std::function<void()>([] { QCoreApplication::quit(); }))
{
    m_bound.setSingleShot(true);
    m_bound.setInterval(bound);
    connect(&m_bound, &QTimer::timeout, this, [this] {
        SystemLog::warning(QStringLiteral("Lumatrope quits before its recording has been stored; the next start "
                                          "recovers the movie."));
        release();
    });
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

FinishingQuit::~FinishingQuit()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool FinishingQuit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() || m_released)
        return QObject::eventFilter(watched, event);
    if (m_finishing)
        return true;
    if (!m_work.running || !m_work.running())
        return QObject::eventFilter(watched, event);
    m_finishing = true;
    m_bound.start();
    // The work may end in this very call; the quit is then asked for again once this request is over.
    QPointer<FinishingQuit> self(this);
    // `done` may come after this object is gone, or after the bound has passed; the weak pointer
    // covers the first, m_released the second.
    m_work.finish([self] {
        if (self)
            QMetaObject::invokeMethod(self.data(), &FinishingQuit::release, Qt::QueuedConnection);
    });
    return true;
}

void FinishingQuit::release()
{
    if (m_released)
        return;
    // Set before m_quit(): when the bound passed with the work still running, the filter would
    // otherwise hold the new quit as well.
    m_released = true;
    m_finishing = false;
    m_bound.stop();
    m_quit();
}
