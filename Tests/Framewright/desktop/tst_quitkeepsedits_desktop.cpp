// FW_OPTIMISED_PROGRAM=1
// An edit made just before the program is told to quit (SIGTERM, or Quit in the tray menu) is in the
// library when the program has gone: one still waiting for the editor's half-second autosave, and one
// whose autosave had begun (held, through the program's test pause, while its picture is encoded).

#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Support/DimProbe.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>

#include <csignal>

using namespace ProgramDriver;

namespace {

enum class Quit { signal, trayMenu };

} // namespace

Q_DECLARE_METATYPE(Quit)

class QuitKeepsEditsTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    QByteArray m_output;
    std::unique_ptr<PatternWindow> m_pattern;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    const QRect m_patternFrame { 200, 200, 500, 400 };

    static bool drag(QPoint from, QPoint to)
    {
        return xdotool({ QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
            QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
            QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2),
            QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()), QStringLiteral("mouseup"),
            QStringLiteral("1") });
    }

    static bool key(const QString &keys)
    {
        return xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys });
    }

    bool said(const QByteArray &line)
    {
        m_output += m_program.readAll();
        return m_output.contains(line);
    }

    static QImage stored(const LibraryItem &item)
    {
        return QImage(LibraryHistoryStore(libraryRoot()).filePath(item)).convertToFormat(QImage::Format_RGB32);
    }

    // The picture as the library holds it now.
    static QImage storedNow()
    {
        const QList<LibraryItem> items = records();
        return items.size() == 1 ? stored(items.first()) : QImage();
    }

    // Where the screen shows the picture, pixel for pixel.
    std::optional<QPoint> shownAt(const QImage &image)
    {
        const GrabResult grab = m_grabber->grabArea(QGuiApplication::primaryScreen()->geometry(), false);
        return grab.ok() ? locate(grab.image, image) : std::nullopt;
    }

    // The box round every pixel in which the pictures differ; empty when none does.
    static QRect differences(const QImage &a, const QImage &b)
    {
        QRect box;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                if (a.pixel(x, y) != b.pixel(x, y))
                    box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(markSetupShown());
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        PreferencesStore preferences(PreferencesStore::standardFilePath());
        QVERIFY(preferences.set(QStringLiteral("afterScreenshotOpen"), true));
    }

    void cleanup()
    {
        endProgram(m_program);
        m_pattern.reset();
    }

    void theEditIsInTheLibraryAfterTheQuit_data()
    {
        QTest::addColumn<QString>("pauseAt");
        QTest::addColumn<Quit>("quit");
        QTest::newRow("autosave waiting, SIGTERM") << QString() << Quit::signal;
        QTest::newRow("autosave encoding, SIGTERM") << QStringLiteral("edits") << Quit::signal;
        QTest::newRow("autosave encoding, tray Quit") << QStringLiteral("edits") << Quit::trayMenu;
    }

    void theEditIsInTheLibraryAfterTheQuit()
    {
        QFETCH(QString, pauseAt);
        QFETCH(Quit, quit);
        QVERIFY(QDir(libraryRoot()).removeRecursively());
        m_pattern = PatternWindow::showAt(
            PatternWindow::pattern(m_patternFrame.size()), m_patternFrame.topLeft(), Qt::X11BypassWindowManagerHint);
        QVERIFY(m_pattern);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!pauseAt.isEmpty())
            environment.insert(QStringLiteral("FRAMEWRIGHT_TEST_PAUSE_AT"), pauseAt);
        m_program.setProcessEnvironment(environment);
        m_output.clear();
        // The pause says on the program's output when it holds the save.
        QVERIFY(startProgram(m_program, {}, !pauseAt.isEmpty()));
        const qint64 pid = m_program.processId();
        QVERIFY(closeLaunchLibraryWindow(pid));

        // A capture of the pattern opens in the editor.
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("900") }));
        bool shown = false;
        for (int attempt = 0; attempt < 20 && !shown; ++attempt) {
            QVERIFY(key(QStringLiteral("ctrl+alt+super+4")));
            shown = QTest::qWaitFor(
                [this] {
                    return dimmedAt(*m_grabber, m_pattern->picture(), m_patternFrame.topLeft(), QPoint(30, 380));
                },
                1000);
        }
        QVERIFY(shown);
        QVERIFY(drag(QPoint(250, 260), QPoint(550, 460)));
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 20000);
        m_pattern->hide();
        const QImage original = storedNow();
        QCOMPARE(original.size(), QSize(300, 200));
        QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(pid, QStringLiteral("^Screenshot$")).isEmpty(), 20000);
        const QString editor = windowsNamed(pid, QStringLiteral("^Screenshot$")).first();
        QVERIFY(activate(editor));
        std::optional<QPoint> origin;
        QTRY_VERIFY_WITH_TIMEOUT((origin = shownAt(original)).has_value(), 10000);

        // An arrow, with the default tool; then the quit while its save is pending.
        const QPoint from(30, 30), to(220, 120);
        QVERIFY(drag(*origin + from, *origin + to));
        // The edit is made once the editor shows it: the unedited picture is gone from the screen.
        QTRY_VERIFY_WITH_TIMEOUT(shownAt(original) != origin, 10000);
        if (!pauseAt.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(said("Lumatrope paused before edits"), 10000);
        if (quit == Quit::signal)
            QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        else
            QVERIFY(chooseFromTrayMenu(pid, { QStringLiteral("Up") })); // Quit Lumatrope, the last entry
        QVERIFY(m_program.waitForFinished(20000));
        m_output += m_program.readAll();
        QVERIFY2(m_program.exitStatus() == QProcess::NormalExit && m_program.exitCode() == 0,
            m_output.right(6000).constData());

        // The library's picture carries the arrow, and nothing else changed.
        const QImage edited = storedNow();
        QCOMPARE(edited.size(), original.size());
        const QRect changed = differences(original, edited);
        QVERIFY2(!changed.isEmpty(), "the edit was lost");
        const QRect arrow = QRect(from, to).normalized().adjusted(-24, -24, 24, 24);
        QVERIFY2(arrow.contains(changed),
            qPrintable(QStringLiteral("changed %1,%2 %3x%4")
                           .arg(changed.x())
                           .arg(changed.y())
                           .arg(changed.width())
                           .arg(changed.height())));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QuitKeepsEditsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_quitkeepsedits_desktop.moc"
