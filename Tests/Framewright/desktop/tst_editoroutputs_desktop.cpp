/*
 * Runs the real program with its own preferences and export folder, takes one capture, draws an
 * arrow on it in the editor, and compares what comes out by Save As and by drag and drop with the
 * picture the library stores. The tests share one program process and depend on their order: the
 * first one fills in the capture's record, the editor's window id and the edited picture, and the
 * later ones use them. Input goes through xdotool, and results are read from the screen, the
 * library's records and the written files. The same executable can also run as the other program
 * that receives the drop.
 */
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "QuickAccessHelpers.h"
#include "Support/DimProbe.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

using namespace ProgramDriver;

// What leaves the editor of the running program as a user drives it: a copy through Save As in the
// format chosen in its panel, and the file "Drag Me" drags into another program. The library window's
// own Save As, with an editor open behind it, copies the stored file instead.
class EditorOutputsTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_pattern;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    // Set as the program's export folder, so a bare file name typed into the Save As dialog ends
    // up here. The folder is removed together with the test object.
    QTemporaryDir m_exports { QDir::homePath() + QStringLiteral("/exports-XXXXXX") };
    const QRect m_patternFrame { 200, 200, 500, 400 };
    QString m_editor;
    std::optional<LibraryItem> m_item;
    QImage m_edited; // the capture with its arrow, as the library holds it

    static QString libraryRoot() { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }

    // A file that cannot be opened gives empty bytes, the same as an empty file, so a caller
    // comparing two files must first know that one has content.
    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QString storedPath(const LibraryItem &item) { return LibraryHistoryStore(libraryRoot()).filePath(item); }
    // The capture's file as the library now names it (an edit may rename it).
    QString storedPathNow() const
    {
        // The records are read afresh and matched by id, since the file name may have changed. The
        // path is empty when no capture has been noted yet or its record is gone.
        for (const LibraryItem &item : records(libraryRoot())) {
            if (m_item && item.id == m_item->id)
                return storedPath(item);
        }
        return {};
    }

    // The fixed format drops alpha and lets pictures from different files be compared by colour
    // alone. An unreadable file gives a null image, which callers wait out.
    QImage storedNow() const { return QImage(storedPathNow()).convertToFormat(QImage::Format_RGB32); }

    // Sends the whole drag as one xdotool chain, its last move landing exactly on the end point.
    // With the default two steps it has no pauses: (250, 260) to (550, 460) passes through (400,
    // 360). More steps add a tenth of a second before each move and 0.4 seconds before the
    // release, so eight steps hold the button for about 1.2 seconds and give both programs time to
    // follow a drag and drop.
    static bool drag(QPoint from, QPoint to, int steps = 2)
    {
        QStringList script { QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
            QStringLiteral("mousedown"), QStringLiteral("1") };
        for (int step = 1; step <= steps; ++step) {
            const QPoint p = from + (to - from) * step / steps;
            if (steps > 2)
                script << QStringLiteral("sleep") << QStringLiteral("0.1");
            script << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y());
        }
        if (steps > 2)
            script << QStringLiteral("sleep") << QStringLiteral("0.4");
        script << QStringLiteral("mouseup") << QStringLiteral("1");
        return xdotool(script);
    }

    static bool key(const QString &keys)
    {
        return xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys });
    }

    // Where the screen shows the picture, pixel for pixel.
    std::optional<QPoint> shownAt(const QImage &image)
    {
        // Searches a grab of the whole primary screen; a failed grab counts as not found, so
        // callers can simply try again.
        const GrabResult grab = m_grabber->grabArea(QGuiApplication::primaryScreen()->geometry(), false);
        return grab.ok() ? locate(grab.image, image) : std::nullopt;
    }

    QStringList saveDialogs() { return windowsTitled(m_program.processId(), QStringLiteral("Save As")); }

    // The largest and the mean difference of one colour channel between two pictures of one size.
    static std::pair<int, double> difference(const QImage &a, const QImage &b)
    {
        // The second picture is read at the first one's coordinates, so the sizes must be equal;
        // callers check that first. The mean is taken over all channels: in a 300 by 200 picture,
        // one channel off by 9 gives a largest difference of 9 and a mean of 9 / 180000. The lower
        // bound of 1 keeps an empty picture from dividing by zero.
        int largest = 0;
        qint64 sum = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                for (const int d :
                    { std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)) }) {
                    largest = std::max(largest, d);
                    sum += d;
                }
            }
        }
        return { largest, double(sum) / std::max<qint64>(1, qint64(a.width()) * a.height() * 3) };
    }

    // Answers the Save As dialog that is up: the keys first (to pick a format), then the name typed
    // over the proposed one, then Return.
    bool answerSaveDialog(const QStringList &keys, const QString &name)
    {
        // False means that no dialog came within 15 seconds or that a key could not be sent. True
        // means only that the answers were sent, so callers still wait for the file.
        if (!QTest::qWaitFor([this] { return !saveDialogs().isEmpty(); }, 15000))
            return false;
        if (!activate(saveDialogs().first()))
            return false;
        for (const QString &each : keys) {
            if (!key(each))
                return false;
        }
        // The name comes after the format keys, so it replaces whatever name the dialog then
        // proposes.
        return key(QStringLiteral("alt+n")) && key(QStringLiteral("ctrl+a")) && typeText(name)
            && key(QStringLiteral("Return"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_exports.isValid());
        QVERIFY(markSetupShown());
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        // Bypassing the window manager keeps the pattern at exactly the given frame, on which the
        // fixed drag coordinates of the capture depend.
        m_pattern = PatternWindow::showAt(
            PatternWindow::pattern(m_patternFrame.size()), m_patternFrame.topLeft(), Qt::X11BypassWindowManagerHint);
        QVERIFY(m_pattern);
        {
            // The block closes the preferences store before the program starts and reads the same
            // file.
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            QVERIFY(preferences.set(QStringLiteral("afterScreenshotOpen"), true));
            QVERIFY(preferences.set(QStringLiteral("exportDirectory"), m_exports.path()));
            // Starts from the default shortcuts and changes only the history one, to the keys that
            // the library test presses later.
            QHash<CaptureAction, Shortcut> shortcuts = ShortcutStore::defaults();
            shortcuts.insert(
                CaptureAction::history, Shortcut(KeyCode::l, Modifier::ctrl | Modifier::alt | Modifier::super));
            QVERIFY(preferences.set(ShortcutStore::storedKey, ShortcutStore::storedForm(shortcuts)));
        }
        QVERIFY(startProgram(m_program));
        QVERIFY(closeLaunchLibraryWindow(m_program.processId()));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void aCaptureOpensAndTakesAnArrow()
    {
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("900") }));
        bool shown = false;
        // A hot key pressed before the program has taken it is lost, so it is pressed again, up to
        // 20 times with a second's wait each, until the screen over the pattern is seen dimmed.
        for (int attempt = 0; attempt < 20 && !shown; ++attempt) {
            QVERIFY(key(QStringLiteral("ctrl+alt+super+4")));
            shown = QTest::qWaitFor(
                [this] {
                    return dimmedAt(*m_grabber, m_pattern->picture(), m_patternFrame.topLeft(), QPoint(30, 380));
                },
                1000);
        }
        QVERIFY(shown);
        // Selects 550 - 250 = 300 by 460 - 260 = 200 pixels inside the pattern; the stored size is
        // checked against this.
        QVERIFY(drag(QPoint(250, 260), QPoint(550, 460)));
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(records(libraryRoot()).size(), 1, 20000);
        // The capture is a piece of the pattern, so with the pattern still up the search for the
        // picture could find it there instead of in the editor.
        m_pattern->hide();
        m_item = records(libraryRoot()).first();
        const QImage original = storedNow();
        QCOMPARE(original.size(), QSize(300, 200));

        QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(m_program.processId(), QStringLiteral("^Screenshot$")).isEmpty(), 20000);
        m_editor = windowsNamed(m_program.processId(), QStringLiteral("^Screenshot$")).first();
        QVERIFY(activate(m_editor));
        std::optional<QPoint> origin;
        QTRY_VERIFY_WITH_TIMEOUT((origin = shownAt(original)).has_value(), 10000);
        // No tool key is pressed first: the drag relies on the editor opening with the arrow tool.
        // The offsets count from where the picture was found on the screen.
        QVERIFY(drag(*origin + QPoint(30, 30), *origin + QPoint(220, 120)));
        // The null check keeps a moment when the file cannot be read from passing as a changed
        // picture.
        QTRY_VERIFY_WITH_TIMEOUT(!storedNow().isNull() && storedNow() != original, 10000);
        m_edited = storedNow();
    }

    void saveAsWritesTheEditedPictureInTheChosenFormat_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("lossless");
        // The panel proposes the library's format (PNG); Alt+F reaches its format menu.
        QTest::newRow("png") << QStringList() << QStringLiteral("Edited copy.png") << QByteArray("png") << true;
        // One Down from the proposed PNG is expected to reach JPEG. That format loses detail, so
        // this row is judged by the mean difference rather than by exact equality.
        QTest::newRow("jpeg") << QStringList { QStringLiteral("alt+f"), QStringLiteral("Down") }
                              << QStringLiteral("Edited copy.jpg") << QByteArray("jpeg") << false;
    }

    void saveAsWritesTheEditedPictureInTheChosenFormat()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(bool, lossless);
        QVERIFY(!m_edited.isNull());
        QVERIFY(activate(m_editor));
        QVERIFY(key(QStringLiteral("ctrl+shift+s")));
        QVERIFY(answerSaveDialog(keys, name));
        const QString path = QDir(m_exports.path()).filePath(name);
        // The file must have content and the dialog must be gone before the picture is read.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(saveDialogs().isEmpty(), 10000);
        QImageReader reader(path);
        QCOMPARE(reader.format(), format);
        const QImage written = reader.read().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(written.size(), m_edited.size());
        const auto [largest, mean] = difference(written, m_edited);
        if (lossless)
            QCOMPARE(largest, 0);
        else
            QVERIFY2(mean < 4, qPrintable(QString::number(mean)));
        QVERIFY(QFile::remove(path));
    }

    void dragMeCarriesTheFileIntoAnotherProgram()
    {
        QVERIFY(!m_edited.isNull());
        std::unique_ptr<QProcess> other = QuickAccessDesktop::startOtherClient(QRect(10, 10, 160, 160));
        QVERIFY(other);
        QVERIFY(activate(m_editor));
        // "Drag Me" sits in the middle of the bar along the editor's lower edge.
        const std::optional<QRect> area = ownArea(m_editor);
        QVERIFY(area);
        // The handle is aimed at by position, 26 pixels above the lower edge, so a change to the
        // bar's height or layout can make the drag miss. The drop point (90, 90) is the middle of
        // the other program's window.
        const QPoint handle(area->center().x(), area->bottom() - 26);
        QVERIFY(drag(handle, QPoint(90, 90), 8));
        QByteArray output;
        // Output is gathered across tries, because the line may arrive in pieces.
        QTRY_VERIFY_WITH_TIMEOUT((output += other->readAllStandardOutput()).contains("dropped "), 20000);
        QuickAccessDesktop::stopOtherClient(other);
        const qsizetype at = output.indexOf("dropped ");
        const QByteArray url = output.mid(at + 8, output.indexOf('\n', at) - at - 8).trimmed();
        const QString path = QUrl::fromEncoded(url).toLocalFile();
        QVERIFY2(path.contains(QStringLiteral("/Lumatrope Drags/")), qPrintable(path));
        const QImage dropped = QImage(path).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(dropped.size(), m_edited.size());
        QCOMPARE(difference(dropped, m_edited).first, 0);
    }

    void theLibrarysSaveAsCopiesTheStoredFile()
    {
        QVERIFY(m_item);
        // The editor stays open behind the library window; the command goes to the window in front.
        const qint64 pid = m_program.processId();
        const auto library = [pid] { return windowsTitled(pid, QStringLiteral("All Captures")); };
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+l"), [&] { return !library().isEmpty(); }));
        QVERIFY(activate(library().first()));
        QVERIFY(key(QStringLiteral("ctrl+shift+s")));
        QVERIFY(answerSaveDialog({}, QStringLiteral("Library copy.png")));
        const QString path = QDir(m_exports.path()).filePath(QStringLiteral("Library copy.png"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, 10000);
        // Equal bytes, not just equal pixels, show a copy of the file rather than a picture
        // encoded anew. The wait for content above keeps two empty reads from matching.
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(path), fileBytes(storedPathNow()), 10000);
        QVERIFY(QFile::remove(path));
    }
};

int main(int argc, char **argv)
{
    // Comes before the application object and the tests: a result of zero or more is the exit code
    // of a run as the other program, a negative one means an ordinary test run.
    if (const int other = QuickAccessDesktop::runOtherClient(argc, argv); other >= 0)
        return other;
    QApplication app(argc, argv);
    EditorOutputsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_editoroutputs_desktop.moc"
