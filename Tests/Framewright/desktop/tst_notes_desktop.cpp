// Notes in the running program, as a user writes them: in the library's note section, reached
// through the item menu's "Add Note", in the editor's note strip of the same capture, closed in the
// middle of typing, and dictated into the harness's microphone and undone.
// The notes are stored by the library's writer thread: it drives the optimised program too
// (FW_OPTIMISED_PROGRAM=1).

#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "Support/ProgramDriver.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

using namespace ProgramDriver;

namespace {

// Real speech from Debian's pocketsphinx-testdata: "go forward ten meters", 16 kHz mono 16-bit.
const QString recording = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");

// The record streams of clients on the harness's private sound server (the microphone's own remap
// stream aside): only the program records there.
int programRecordStreams()
{
    const QByteArray streams = output(
        QStringLiteral("pactl"), { QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs") });
    return int(streams.count("protocol-native"));
}

// A record stream of the program that the server is feeding (not corked): what is played now is heard.
bool programIsRecording()
{
    const QList<QByteArray> blocks
        = output(QStringLiteral("pactl"), { QStringLiteral("list"), QStringLiteral("source-outputs") }).split('#');
    for (const QByteArray &block : blocks)
        if (block.contains("protocol-native") && block.contains("Corked: no"))
            return true;
    return false;
}

bool speakIntoTheMicrophone()
{
    QProcess paplay;
    paplay.start(QStringLiteral("paplay"),
        { QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
            QStringLiteral("--channels=1"), QStringLiteral("--device=fw_mic_sink"), recording });
    return paplay.waitForFinished(20000) && paplay.exitCode() == 0;
}

} // namespace

class NotesDesktopTest : public QObject
{
    Q_OBJECT

    QProcess m_program;
    QString m_window;

    static std::optional<QString> storedNote()
    {
        const QList<LibraryItem> stored = records();
        return stored.isEmpty() ? std::nullopt : stored.first().note;
    }

    static QByteArray index()
    {
        QFile file(LibraryHistoryStore(libraryRoot()).indexPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The grid's hero tile, with the sidebar collapsed, below the menu bar and toolbar.
    QPoint tile() const
    {
        const QRect frame = windowGeometry(m_window).value_or(QRect());
        return frame.topLeft() + QPoint(150, 75 + 120);
    }

    // Opens the tile's item menu and chooses its nth entry.
    bool chooseFromItemMenu(int entry)
    {
        if (!activate(m_window) || !clickAt(tile(), 3))
            return false;
        if (!QTest::qWaitFor([] { return !keyboardIsFree(); }, 15000))
            return false;
        for (int i = 0; i < entry; ++i)
            if (!pressKeys(QStringLiteral("Down")))
                return false;
        if (!pressKeys(QStringLiteral("Return")) || !QTest::qWaitFor([] { return keyboardIsFree(); }, 15000))
            return false;
        // What the entry does (a window opening, the keyboard moving into the note) settles unseen.
        QTest::qWait(500);
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        LibraryHistoryStore store(libraryRoot());
        QVERIFY(store.prepare());
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 90));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
        QVERIFY(store.addImage(png, 320, 200, LibraryCaptureSource::area, std::nullopt, QDateTime::currentDateTime()));
        QVERIFY(markSetupShown());
        QVERIFY(startProgram(m_program));
        const qint64 pid = m_program.processId();
        // The program opens its library at launch.
        QTRY_VERIFY_WITH_TIMEOUT(!windowsTitled(pid, QStringLiteral("All Captures")).isEmpty(), 20000);
        m_window = windowsTitled(pid, QStringLiteral("All Captures")).first();
        QVERIFY(activate(m_window));
        QVERIFY(pressKeys(QStringLiteral("ctrl+super+s")));
        QTest::qWait(300); // the relayout after the pane change is not observable from outside
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void aNoteTypedInTheLibraryIsStoredOnceCleaned()
    {
        // Open, Copy, Annotate, Search this, Pin to Screen, Rename…, Add Note.
        QVERIFY(chooseFromItemMenu(7));
        QVERIFY(typeText(QStringLiteral("  Lorikeet nest  ")));
        QTRY_COMPARE_WITH_TIMEOUT(storedNote(), std::optional<QString>(QStringLiteral("Lorikeet nest")), 5000);
        // Stored once: the index does not change again while nobody types.
        const QByteArray stored = index();
        QVERIFY(!QTest::qWaitFor([&] { return index() != stored; }, 1500));
        // Return ends editing without a line break: what is typed next goes elsewhere.
        QVERIFY(typeText(QStringLiteral("in a gum tree")));
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(
            storedNote(), std::optional<QString>(QStringLiteral("Lorikeet nest  in a gum tree")), 5000);
        QVERIFY(typeText(QStringLiteral("zz")));
        QVERIFY(!QTest::qWaitFor([] { return storedNote()->contains(QLatin1String("zz")); }, 1500));
    }

    void theEditorsNoteStripEditsTheSameNoteAndStoresOnClose()
    {
        const QString before = storedNote().value_or(QString());
        QVERIFY(!before.isEmpty());
        const qint64 pid = m_program.processId();
        QVERIFY(chooseFromItemMenu(1)); // Open
        QTRY_VERIFY_WITH_TIMEOUT(!windowsTitled(pid, QStringLiteral("Screenshot")).isEmpty(), 15000);
        const QString editor = windowsTitled(pid, QStringLiteral("Screenshot")).first();
        QVERIFY(activate(editor));
        // The strip shows by itself for a capture with a note: its field sits above the 52-point bottom bar.
        QRect frame;
        QTRY_VERIFY_WITH_TIMEOUT((frame = windowGeometry(editor).value_or(QRect())).height() > 200, 5000);
        // Inside the window: the reported frame's top includes the title bar.
        QVERIFY(xdotool(
            { QStringLiteral("mousemove"), QStringLiteral("--window"), editor, QString::number(frame.width() - 120),
                QString::number(frame.height() - 52 - 10 - 13), QStringLiteral("click"), QStringLiteral("1") }));
        QVERIFY(pressKeys(QStringLiteral("End")));
        QVERIFY(typeText(QStringLiteral(" seen")));
        // The text it added to is the note the library holds.
        QTRY_VERIFY2_WITH_TIMEOUT(storedNote() == before + QStringLiteral(" seen"),
            qPrintable(storedNote().value_or(QStringLiteral("(none)"))), 5000);
        // Closing in the middle of typing stores at once.
        QVERIFY(typeText(QStringLiteral(" twice")));
        QVERIFY(pressKeys(QStringLiteral("ctrl+w")));
        QTRY_VERIFY_WITH_TIMEOUT(windowsTitled(pid, QStringLiteral("Screenshot")).isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(storedNote(), std::optional<QString>(before + QStringLiteral(" seen twice")), 2000);
    }

    // Last: the note field's microphone, pressed from the keyboard, with real speech played into the
    // harness's microphone.
    void dictatedWordsAreStoredAndOneUndoTakesThemOut()
    {
        QVERIFY2(QFile::exists(recording), "pocketsphinx-testdata is missing: run scripts/install-deps");
        const std::optional<QString> before = storedNote();
        QVERIFY(before && !before->isEmpty());
        QCOMPARE(programRecordStreams(), 0);
        QVERIFY(chooseFromItemMenu(7)); // Edit Note: the keyboard goes into the note
        // The microphone follows the text in the focus chain.
        QVERIFY(pressKeys(QStringLiteral("Tab")));
        QVERIFY(pressKeys(QStringLiteral("space")));
        QTRY_VERIFY_WITH_TIMEOUT(programRecordStreams() == 1 && programIsRecording(), 30000);
        QVERIFY(speakIntoTheMicrophone());
        // Dictation stops by itself a few seconds after the words, and they reach the library.
        QTRY_COMPARE_WITH_TIMEOUT(programRecordStreams(), 0, 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(storedNote().value_or(QString()).contains(QLatin1String("meters")),
            qPrintable(storedNote().value_or(QStringLiteral("(none)"))), 10000);
        const QString dictated = storedNote().value();
        QVERIFY2(dictated.startsWith(*before), qPrintable(dictated));
        // One undo in the text takes the whole dictation out.
        QVERIFY(pressKeys(QStringLiteral("shift+Tab")));
        QVERIFY(pressKeys(QStringLiteral("ctrl+z")));
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(storedNote(), before, 5000);
    }
};

QTEST_MAIN(NotesDesktopTest)
#include "tst_notes_desktop.moc"
