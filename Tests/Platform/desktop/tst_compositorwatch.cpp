#include "Platform/X11/Windows/CompositorWatch.h"

#include <QProcess>
#include <QTest>

// The watch follows a compositing manager that starts and stops while the program runs, from the
// server's own notices.
class CompositorWatchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsACompositorComingAndGoing()
    {
        CompositorWatch &watch = CompositorWatch::instance();
        QVERIFY2(!watch.running(), "the harness runs this test without a compositor");
        QProcess compositor;
        compositor.start(QStringLiteral("xcompmgr"), {});
        if (!compositor.waitForStarted(5000))
            QSKIP("xcompmgr is not installed");
        QTRY_VERIFY_WITH_TIMEOUT(watch.running(), 10000);
        compositor.terminate();
        QVERIFY(compositor.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!watch.running(), 10000);
    }
};

QTEST_MAIN(CompositorWatchTest)
#include "tst_compositorwatch.moc"
