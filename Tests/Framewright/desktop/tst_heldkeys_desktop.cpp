#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Library/LibraryItem.h"
#include "Support/ProgramDriver.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <functional>

using namespace ProgramDriver;

// A held key in the running program: the server repeats it as a user's server does (FW_KEY_REPEAT=1),
// and a command that destroys something acts once for each press, however long the key is held.
// A whole user road: it drives the optimised program too (FW_OPTIMISED_PROGRAM=1).
class HeldKeysDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;

    static QString libraryRoot() { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }

    static int trashedFiles()
    {
        return int(
            QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files")).entryList(QDir::Files).size());
    }

    // Holds the keys down for `hold` ms, as a user does, unless `tooMuch` comes to hold first; then lets
    // them go. Whether the keys went down and up.
    static bool holdKeys(const QString &keys, int hold, const std::function<bool()> &tooMuch)
    {
        if (!xdotool({ QStringLiteral("keydown"), keys }))
            return false;
        // The hold itself is the user's action: the server repeats the key about 30 times a second
        // after half a second. A check that has already failed ends it early.
        static_cast<void>(QTest::qWaitFor(tooMuch, hold));
        return xdotool({ QStringLiteral("keyup"), keys });
    }

private Q_SLOTS:
    void initTestCase()
    {
        LibraryHistoryStore store(libraryRoot());
        QVERIFY(store.prepare());
        const QDateTime start = QDateTime::currentDateTime().addSecs(-4 * 60);
        for (int i = 0; i < 4; ++i) {
            QImage picture(320, 200, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 80, 200, 200));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(picture.save(&buffer, "PNG"));
            QVERIFY(store.addImage(png, 320, 200, LibraryCaptureSource::area, std::nullopt, start.addSecs(i * 60)));
        }
        QCOMPARE(records(libraryRoot()).size(), 4);
        QVERIFY(startProgram(m_program));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void aHeldTrashKeyTrashesOneCapture()
    {
        const qint64 pid = m_program.processId();
        const auto shown = [pid] { return windowsTitled(pid, QStringLiteral("All Captures")); };
        // The program opens its library at launch, the newest capture selected.
        QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), 20000);
        const QString window = shown().first();
        QVERIFY(xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window })
            || xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window }));
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), window.toULongLong(), 10000);

        const auto stored = [] { return int(records(libraryRoot()).size()); };
        QVERIFY(holdKeys(QStringLiteral("ctrl+BackSpace"), 1500, [&] { return stored() < 3; }));
        QTRY_COMPARE_WITH_TIMEOUT(stored(), 3, 10000);
        // The index is written as each capture goes: a second one would have gone by now.
        QVERIFY(!QTest::qWaitFor([&] { return stored() < 3; }, 1000));
        QCOMPARE(stored(), 3);
        QCOMPARE(trashedFiles(), 1);

        // The next press is a press of its own.
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+BackSpace") }));
        QTRY_COMPARE_WITH_TIMEOUT(stored(), 2, 10000);
        QCOMPARE(trashedFiles(), 2);
    }
};

QTEST_GUILESS_MAIN(HeldKeysDesktopTest)
#include "tst_heldkeys_desktop.moc"
