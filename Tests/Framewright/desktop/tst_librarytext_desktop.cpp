#include "FramewrightCore/Library/LibraryItem.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QFont>
#include <QPainter>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <unistd.h>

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

// The library's background reader in the running program: a screenshot of rendered text, taken with
// the program's hot key, gets its text in the library's index once the reader's delay has passed, with
// no request from the user.
class LibraryTextDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_page;

    QString libraryRoot() const { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }

private Q_SLOTS:
    void initTestCase()
    {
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

    void aScreenshotOfTextGetsItsTextAfterTheReadersDelay()
    {
        QVERIFY(xdotool({ "mousemove", "500", "500" }));
        // Capture Fullscreen.
        QVERIFY(pressUntil(
            QStringLiteral("ctrl+alt+super+3"), [this] { return !records(libraryRoot()).isEmpty(); }, 30));
        const LibraryItem stored = records(libraryRoot()).first();
        QCOMPARE(*stored.source, LibraryCaptureSource::fullscreen);
        // The reader waits for the library to settle before it reads.
        QVERIFY(!stored.ocrText);

        const auto text = [this, &stored]() -> std::optional<QString> {
            for (const LibraryItem &item : records(libraryRoot())) {
                if (item.id == stored.id)
                    return item.ocrText;
            }
            return std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(text().has_value(), 90000);
        QVERIFY2(text()->contains(QStringLiteral("Invoice")) && text()->contains(QStringLiteral("4711")),
            qPrintable(*text()));
    }
};

QTEST_MAIN(LibraryTextDesktopTest)
#include "tst_librarytext_desktop.moc"
