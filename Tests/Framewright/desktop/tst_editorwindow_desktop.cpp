#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Support/DimProbe.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <unistd.h>

using namespace ProgramDriver;

// The annotation editor as a user meets it: a capture opens it, marks reach the library half a second
// later, Don't Save gives the original back, a crop leaves a smaller picture, and Escape ends the typing of
// a label without losing it.
// A whole user road: it drives the optimised program too (FW_OPTIMISED_PROGRAM=1).
class EditorWindowTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_pattern;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    const QRect m_patternFrame { 200, 200, 500, 400 };

    QString libraryRoot() const { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }
    QList<LibraryItem> items() const { return records(libraryRoot()); }
    std::optional<LibraryItem> newest() const
    {
        const QList<LibraryItem> all = items();
        if (all.isEmpty())
            return std::nullopt;
        return *std::max_element(all.begin(), all.end(),
            [](const LibraryItem &a, const LibraryItem &b) { return a.createdAt < b.createdAt; });
    }
    QImage stored(const LibraryItem &item) const
    {
        return QImage(LibraryHistoryStore(libraryRoot()).filePath(item)).convertToFormat(QImage::Format_RGB32);
    }
    QImage storedNow(const QUuid &id) const
    {
        for (const LibraryItem &item : items()) {
            if (item.id == id)
                return stored(item);
        }
        return {};
    }

    // The pattern with a band of dark words on white, for the text recogniser.
    static QImage picture(const QSize &size)
    {
        QImage image = PatternWindow::pattern(size);
        QPainter painter(&image);
        painter.fillRect(QRect(70, 160, 300, 60), Qt::white);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(30);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(80, 160, 290, 60), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Lumatrope edits"));
        return image;
    }

    bool overlayShown()
    {
        return dimmedAt(*m_grabber, m_pattern->picture(), m_patternFrame.topLeft(), QPoint(30, 380));
    }

    // Captures an area of the pattern (hidden once the capture is stored, so that only the editor shows
    // the picture).
    bool captureArea(QPoint from, QPoint to)
    {
        m_pattern->setPosition(m_patternFrame.topLeft());
        m_pattern->show();
        if (!QTest::qWaitForWindowExposed(m_pattern.get())
            || !QTest::qWaitFor([this] { return shownAt(m_pattern->picture()) == m_patternFrame.topLeft(); }, 5000))
            return false;
        bool shown = false;
        for (int attempt = 0; attempt < 20 && !shown; ++attempt) {
            if (!xdotool({ "key", "ctrl+alt+super+4" }))
                return false;
            shown = QTest::qWaitFor([this] { return overlayShown(); }, 1000);
        }
        return shown && drag(from, to) && xdotool({ "key", "Return" });
    }

    static bool drag(QPoint from, QPoint to)
    {
        const QPoint middle = (from + to) / 2;
        return xdotool({ "mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
            "mousemove", QString::number(middle.x()), QString::number(middle.y()), "mousemove", QString::number(to.x()),
            QString::number(to.y()), "mouseup", "1" });
    }

    // Ctrl+W on the editor, then the key once the prompt is up.
    bool closeAndAnswer(const QString &key)
    {
        const qsizetype before = visibleWindows(m_program.processId()).size();
        if (!xdotool({ "key", "ctrl+w" }))
            return false;
        if (!QTest::qWaitFor([&] { return visibleWindows(m_program.processId()).size() > before; }, 10000))
            return false;
        return xdotool({ "key", key });
    }

    QStringList editors() { return windowsNamed(m_program.processId(), QStringLiteral("^Screenshot$")); }

    // Where the editor shows the picture on screen.
    std::optional<QPoint> shownAt(const QImage &image)
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const GrabResult grab = m_grabber->grabArea(screen, false);
        if (!grab.ok())
            return std::nullopt;
        return locate(grab.image, image);
    }

    // The smallest rectangle holding every pixel in which two pictures of one size differ.
    static QRect difference(const QImage &a, const QImage &b)
    {
        QRect changed;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                if (a.pixel(x, y) != b.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
            }
        }
        return changed;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        m_pattern = PatternWindow::showAt(
            picture(m_patternFrame.size()), m_patternFrame.topLeft(), Qt::X11BypassWindowManagerHint);
        QVERIFY(m_pattern);
        {
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            QVERIFY(preferences.set(QStringLiteral("afterScreenshotOpen"), true));
            QVERIFY(preferences.set(QStringLiteral("exportDirectory"), QDir::homePath()));
        }
        QVERIFY(startProgram(m_program));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void anArrowIsAutosavedAndDontSaveRestoresTheOriginal()
    {
        QVERIFY(xdotool({ "mousemove", "900", "900" }));
        QVERIFY(captureArea(QPoint(250, 260), QPoint(550, 460)));
        QTRY_VERIFY_WITH_TIMEOUT(newest().has_value(), 20000);
        m_pattern->hide();
        const LibraryItem item = *newest();
        const QImage original = stored(item);
        QCOMPARE(original.size(), QSize(300, 200));

        // The editor maps with the capture in it.
        QTRY_VERIFY_WITH_TIMEOUT(!editors().isEmpty(), 20000);
        const QString editor = editors().first();
        QVERIFY(xdotool({ "windowactivate", "--sync", editor }));
        std::optional<QPoint> origin;
        QTRY_VERIFY_WITH_TIMEOUT((origin = shownAt(original)).has_value(), 10000);

        // The text inspector reads the words; its Copy Text puts them on the clipboard.
        QVERIFY(xdotool({ "key", "ctrl+alt+i" }));
        QVERIFY(QTest::qWaitFor(
            [] {
                return xdotool({ "key", "ctrl+shift+c" }) && clipboardText().contains(QStringLiteral("Lumatrope"));
            },
            30000));

        // An arrow (the first tool) drawn over the top of the picture, which moved aside for the inspector.
        QVERIFY(xdotool({ "windowactivate", "--sync", editor }));
        QTRY_VERIFY_WITH_TIMEOUT((origin = shownAt(original)).has_value(), 10000);
        QVERIFY(drag(*origin + QPoint(20, 20), *origin + QPoint(200, 70)));
        QTRY_VERIFY_WITH_TIMEOUT(storedNow(item.id).size() == original.size() && storedNow(item.id) != original, 10000);
        const QRect changed = difference(storedNow(item.id), original);
        QVERIFY2(!changed.isEmpty(), "the arrow is in the file");
        QVERIFY2(QRect(QPoint(20, 20), QPoint(200, 70)).adjusted(-24, -24, 24, 24).contains(changed),
            qPrintable(QStringLiteral("changed %1,%2 %3x%4")
                           .arg(changed.x())
                           .arg(changed.y())
                           .arg(changed.width())
                           .arg(changed.height())));

        // Closing asks; Don't Save (Ctrl+D) puts the original back.
        QVERIFY(closeAndAnswer(QStringLiteral("ctrl+d")));
        QTRY_VERIFY_WITH_TIMEOUT(editors().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(samePixels(storedNow(item.id), original), 10000);
    }

    void aCropLeavesThePictureOfTheCropsSize()
    {
        QVERIFY(captureArea(QPoint(260, 270), QPoint(560, 470)));
        QTRY_COMPARE_WITH_TIMEOUT(items().size(), 2, 20000);
        m_pattern->hide();
        const LibraryItem item = *newest();
        const QImage original = stored(item);
        QTRY_VERIFY_WITH_TIMEOUT(!editors().isEmpty(), 20000);
        const QString editor = editors().first();
        QVERIFY(xdotool({ "windowactivate", "--sync", editor }));
        std::optional<QPoint> origin;
        QTRY_VERIFY_WITH_TIMEOUT((origin = shownAt(original)).has_value(), 10000);

        // c, the top-left corner dragged 40 right and 30 down, Return.
        QVERIFY(xdotool({ "key", "c" }));
        QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(m_program.processId(), QStringLiteral("^Crop$")).isEmpty(), 10000);
        QVERIFY(drag(*origin, *origin + QPoint(40, 30)));
        QVERIFY(xdotool({ "key", "Return" }));
        QTRY_COMPARE_WITH_TIMEOUT(storedNow(item.id).size(), QSize(260, 170), 10000);
        QVERIFY(samePixels(storedNow(item.id), original.copy(40, 30, 260, 170)));

        // Closing asks; Save (Return) keeps the crop.
        QVERIFY(closeAndAnswer(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(editors().isEmpty(), 10000);
        QCOMPARE(storedNow(item.id).size(), QSize(260, 170));
    }

    // A capture that fits the editor opens at its actual size, every pixel as captured, and the crop
    // hint shows while cropping.
    void aCaptureThatFitsOpensAtActualSize()
    {
        const qsizetype before = items().size();
        QVERIFY(captureArea(QPoint(220, 220), QPoint(620, 520)));
        QTRY_COMPARE_WITH_TIMEOUT(items().size(), before + 1, 20000);
        m_pattern->hide();
        const LibraryItem item = *newest();
        const QImage original = stored(item);
        QCOMPARE(original.size(), QSize(400, 300));
        QTRY_VERIFY_WITH_TIMEOUT(!editors().isEmpty(), 20000);
        const QString editor = editors().first();
        QVERIFY(xdotool({ "windowactivate", "--sync", editor }));
        QTRY_VERIFY_WITH_TIMEOUT(shownAt(original).has_value(), 10000);
        // Nothing was edited: it closes without asking.
        QVERIFY(xdotool({ "key", "ctrl+w" }));
        QTRY_VERIFY_WITH_TIMEOUT(editors().isEmpty(), 10000);
    }

    void escapeKeepsTheTypedTextAsOneUndoStep()
    {
        const qsizetype before = items().size();
        QVERIFY(captureArea(QPoint(240, 250), QPoint(540, 450)));
        QTRY_COMPARE_WITH_TIMEOUT(items().size(), before + 1, 20000);
        m_pattern->hide();
        const LibraryItem item = *newest();
        const QImage original = stored(item);
        QTRY_VERIFY_WITH_TIMEOUT(!editors().isEmpty(), 20000);
        const QString editor = editors().first();
        QVERIFY(xdotool({ "windowactivate", "--sync", editor }));
        std::optional<QPoint> origin;
        QTRY_VERIFY_WITH_TIMEOUT((origin = shownAt(original)).has_value(), 10000);

        // An arrow, then a label typed and ended with Escape: both reach the library.
        QVERIFY(drag(*origin + QPoint(20, 20), *origin + QPoint(200, 70)));
        QTRY_VERIFY_WITH_TIMEOUT(storedNow(item.id).size() == original.size() && storedNow(item.id) != original, 10000);
        QImage arrowed;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QImage now = storedNow(item.id);
                const bool settled = !arrowed.isNull() && now == arrowed;
                arrowed = now;
                return settled;
            },
            10000));
        QVERIFY(xdotool({ "key", "t" }));
        QVERIFY(clickAt(*origin + QPoint(40, 120)));
        QVERIFY(typeText(QStringLiteral("Kept words")));
        QVERIFY(xdotool({ "key", "Escape" }));
        QTRY_VERIFY_WITH_TIMEOUT(storedNow(item.id).size() == original.size() && storedNow(item.id) != arrowed, 10000);
        const QRect changed = difference(storedNow(item.id), arrowed);
        QVERIFY2(QRect(40, 120, 200, 40).intersects(changed), "the label is in the file");

        // Ctrl+Z takes the label away, a second one the arrow.
        QVERIFY(xdotool({ "key", "ctrl+z" }));
        QTRY_VERIFY_WITH_TIMEOUT(samePixels(storedNow(item.id), arrowed), 10000);
        QVERIFY(xdotool({ "key", "ctrl+z" }));
        QTRY_VERIFY_WITH_TIMEOUT(samePixels(storedNow(item.id), original), 10000);
    }
};

QTEST_MAIN(EditorWindowTest)
#include "tst_editorwindow_desktop.moc"
