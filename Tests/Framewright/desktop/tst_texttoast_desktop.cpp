#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QProcess>
#include <QTest>

using namespace ProgramDriver;

namespace {

QImage page(const QString &text)
{
    QImage image(QSize(900, 200), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(48);
    painter.setFont(font);
    painter.drawText(QPoint(40, 120), text);
    return image;
}

} // namespace

// The text capture's result in the real program: the toast at the top of the pointer's screen with the
// text on the clipboard, the "Text" window its Show opens, and the toast's staying while the pointer
// rests on it. The toast is glass: run with and without a compositor (FW_COMPOSITOR=1).
class TextToastDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_page;
    std::unique_ptr<XcbScreenGrabber> m_grabber;

    QStringList toasts() { return windowsTitled(m_program.processId(), QStringLiteral("Text copied")); }
    bool overlayShown()
    {
        const GrabResult grab = m_grabber->grabArea(QRect(110, 110, 1, 1), false);
        return grab.ok() && qRed(grab.image.pixel(0, 0)) < 200;
    }
    bool captureText()
    {
        bool shown = false;
        for (int attempt = 0; attempt < 20 && !shown; ++attempt) {
            if (!xdotool({ "mousemove", "600", "700", "key", "ctrl+alt+super+6" }))
                return false;
            shown = QTest::qWaitFor([this] { return overlayShown(); }, 1000);
        }
        return shown
            && xdotool({ "mousemove", "120", "150", "mousedown", "1", "mousemove", "500", "220", "mousemove", "980",
                "290", "mouseup", "1", "key", "Return" });
    }
    void clearClipboard()
    {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), { "-selection", "clipboard", "-i" });
        xclip.waitForStarted();
        xclip.write("nothing");
        xclip.closeWriteChannel();
        xclip.waitForFinished();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        m_page = PatternWindow::showAt(
            page(QStringLiteral("Invoice Number 4711")), QPoint(100, 100), Qt::X11BypassWindowManagerHint);
        QVERIFY(m_page);
        QVERIFY(startProgram(m_program));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void theToastShowsAtTheTopAndStaysWhileThePointerRestsOnIt()
    {
        clearClipboard();
        QVERIFY(captureText());
        // The pointer waits where the toast comes, so that it rests on it from the start: the toast
        // goes 4 s after it shows, which a busy machine can take to find it.
        QVERIFY(xdotool({ "mousemove", "900", "60" }));
        QTRY_VERIFY_WITH_TIMEOUT(clipboardText().contains(QStringLiteral("4711")), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(toasts().size(), 1, 20000);
        const QRect toast = windowGeometry(toasts().constFirst()).value_or(QRect());
        // Centred, hanging from the top of the screen, under the pointer.
        QVERIFY2(toast.top() < 80, qPrintable(QString::number(toast.top())));
        QVERIFY(std::abs(toast.center().x() - 960) <= 4);
        QVERIFY2(toast.contains(QPoint(900, 60)),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(toast.x()).arg(toast.y()).arg(toast.width()).arg(toast.height())));
        QTest::qWait(6000);
        QCOMPARE(toasts().size(), 1);

        // Show: the "Text" window, whose Copy copies.
        QVERIFY(xdotool({ "mousemove", QString::number(toast.right() - 40), QString::number(toast.center().y()),
            "sleep", "0.2", "click", "1" }));
        QTRY_COMPARE_WITH_TIMEOUT(windowsTitled(m_program.processId(), QStringLiteral("Text")).size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(toasts().isEmpty(), 20000);
        clearClipboard();
        const QString window = windowsTitled(m_program.processId(), QStringLiteral("Text")).constFirst();
        // Return presses Copy.
        QVERIFY(xdotool({ "windowactivate", "--sync", window }));
        QVERIFY(xdotool({ "key", "Return" }));
        QTRY_VERIFY_WITH_TIMEOUT(clipboardText().contains(QStringLiteral("4711")), 20000);
    }

    void theToastGoesOnceThePointerIsElsewhere()
    {
        QVERIFY(captureText());
        QTRY_COMPARE_WITH_TIMEOUT(toasts().size(), 1, 30000);
        QVERIFY(xdotool({ "mousemove", "900", "900" }));
        QElapsedTimer shown;
        shown.start();
        QTRY_VERIFY_WITH_TIMEOUT(toasts().isEmpty(), 8000);
        QVERIFY(shown.elapsed() > 2000);
    }
};

QTEST_MAIN(TextToastDesktopTest)
#include "tst_texttoast_desktop.moc"
