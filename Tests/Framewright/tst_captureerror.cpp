/*
 * Checks the errors a capture can report: the exact texts of the service errors, and how a failed
 * grab from the X server is turned into one. fromGrab() either translates the failure into a
 * service error or keeps it as an X error, and the table states which, along with whether it
 * counts as denied access.
 */
#include "Framewright/Capture/CaptureError.h"

#include <QTest>

class CaptureErrorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void descriptions()
    {
        QCOMPARE(CaptureError(CaptureServiceError::missingDisplay).description(),
            QStringLiteral("Lumatrope could not find the selected display."));
        QCOMPARE(CaptureError(CaptureServiceError::regionUnavailable).description(),
            QStringLiteral("The previous area no longer fits an available display."));
        QCOMPARE(CaptureError(CaptureServiceError::missingWindow).description(),
            QStringLiteral("Lumatrope could not find a capturable window."));
        QCOMPARE(CaptureError(CaptureServiceError::missingImage).description(),
            QStringLiteral("The X server returned no image."));
    }

    void fromTheXServer_data()
    {
        // The -1 marker works only while no CaptureServiceError has a negative value.
        QTest::addColumn<GrabError>("grab");
        QTest::addColumn<int>("service"); // -1: stays an X error
        QTest::addColumn<bool>("denial");
        QTest::newRow("window gone") << GrabError::WindowGone << int(CaptureServiceError::missingWindow) << false;
        // A hidden window is reported just like one that is gone.
        QTest::newRow("window hidden") << GrabError::WindowNotViewable << int(CaptureServiceError::missingWindow)
                                       << false;
        QTest::newRow("no image") << GrabError::Failed << int(CaptureServiceError::missingImage) << false;
        // Only a missing display counts as denied access. A server lost later also stays an X
        // error, but is no denial.
        QTest::newRow("no X server") << GrabError::NoDisplay << -1 << true;
        QTest::newRow("server gone") << GrabError::ServerGone << -1 << false;
    }
    void fromTheXServer()
    {
        QFETCH(GrabError, grab);
        QFETCH(int, service);
        QFETCH(bool, denial);
        const CaptureError e = CaptureError::fromGrab(grab);
        QCOMPARE(e.isAccessDenial(), denial);
        if (service < 0) {
            // The original grab error must survive, and no service error may be set beside it.
            QCOMPARE(e.grabError(), std::optional(grab));
            QVERIFY(!e.serviceError());
        } else {
            QCOMPARE(e.serviceError(), std::optional(CaptureServiceError(service)));
        }
        QVERIFY(!e.description().isEmpty());
    }
};

QTEST_GUILESS_MAIN(CaptureErrorTest)
#include "tst_captureerror.moc"
