/*
 * Holds the table of capture actions to fixed values and checks what is built from it: help
 * titles, menu entries, symbol drawings and the tray glyphs. The raw value ties these together, as
 * it is the row in the table, the place in the list of all actions and the data a menu entry
 * carries. Tests that need shortcuts read them from a store built anew for each test, so the
 * defaults apply and nothing carries over.
 */
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Shell/TrayGlyph.h"
#include "Framewright/Shortcuts/CaptureAction.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "ShortcutFakes.h"
#include "Support/IsolatedEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSvgRenderer>
#include <QTest>

class CaptureActionTest : public QObject
{
    Q_OBJECT

private:
    // The order of these members matters: the shortcut store is built on the preferences, and
    // those on a path asked for inside the environment. Members are destroyed from last to first,
    // so each goes before what it rests on.
    std::unique_ptr<IsolatedEnvironment> m_env;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<ShortcutStore> m_shortcuts;

private Q_SLOTS:
    // Qt Test calls this before each test function and also before each data row, so the 32 rows
    // of the table get 32 fresh environments.
    void init()
    {
        m_env = std::make_unique<IsolatedEnvironment>();
        // The path is asked for after the environment exists; the other way round it would be
        // worked out without it.
        m_preferences = std::make_unique<PreferencesStore>(PreferencesStore::standardFilePath());
        m_shortcuts = std::make_unique<ShortcutStore>(*m_preferences, noSystemShortcuts());
    }
    void cleanup()
    {
        // Taken down against the order of init, because the shortcut store was given a reference
        // to the preferences.
        m_shortcuts.reset();
        m_preferences.reset();
        m_env.reset();
    }

    void table_data()
    {
        // The raw value is not written in the rows but is their position, so a row put in the
        // middle would shift the number of each one after it. New actions belong at the end.
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("caseName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        const char *rows[][3] = {
            { "allInOne", "All in One", "square.grid.2x2" },
            { "area", "Capture Area", "viewfinder" },
            { "previous", "Capture Previous Area", "arrow.counterclockwise" },
            { "fullscreen", "Capture Full Screen", "display" },
            { "window", "Capture Window", "macwindow" },
            { "scrolling", "Scrolling Capture", "arrow.down.doc" },
            { "timer", "Self-Timer Capture", "timer" },
            { "ocr", "Capture Text", "text.viewfinder" },
            { "recording", "Record Screen", "record.circle" },
            { "desktop", "Hide Desktop Icons", "eye.slash" },
            { "pin", "Pin to Screen", "pin" },
            { "history", "Library", "photo.on.rectangle" },
            { "areaCopy", "Capture Area and Copy", "doc.on.clipboard" },
            { "areaSave", "Capture Area and Save", "square.and.arrow.down" },
            { "areaEdit", "Capture Area and Edit", "pencil" },
            { "pauseRecording", "Pause or Resume Recording", "pause.circle" },
            { "restartRecording", "Restart Recording", "arrow.clockwise.circle" },
            { "toggleCards", "Hide or Show Quick Access", "rectangle.stack" },
            { "saveAllCards", "Save All Cards", "square.and.arrow.down.on.square" },
            { "closeAllCards", "Close All Cards", "xmark.square" },
            { "restoreLastCard", "Bring Back the Last Card", "arrow.uturn.backward.square" },
            { "pinLast", "Pin the Last Screenshot", "pin" },
            { "pinFile", "Pin an Image File\u2026", "pin.square" },
            { "togglePins", "Hide or Show Pins", "pin.slash" },
            { "closePins", "Close All Pins", "xmark.circle" },
            { "editLast", "Edit the Last Screenshot", "pencil.and.outline" },
            { "openFile", "Open File\u2026", "folder" },
            { "openClipboard", "Open from Clipboard", "doc.on.clipboard" },
            { "captureHistory", "Capture History", "clock.arrow.circlepath" },
            { "drawOnScreen", "Draw on Screen", "pencil.tip" },
            { "clearDrawings", "Clear Drawings", "eraser" },
            { "areaSnap", "Capture Area with Snapping", "rectangle.dashed" },
        };
        // The bound is written by hand: a row added above is not tested until it is raised, and a
        // bound beyond the rows would read past the array.
        for (int raw = 0; raw < 32; ++raw) {
            QTest::newRow(rows[raw][0]) << raw << QString::fromUtf8(rows[raw][0]) << QString::fromUtf8(rows[raw][1])
                                        << QString::fromUtf8(rows[raw][2]);
        }
    }

    void table()
    {
        QFETCH(int, raw);
        QFETCH(QString, caseName);
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        const auto action = CaptureActions::fromRawValue(raw);
        QVERIFY(action);
        QCOMPARE(CaptureActions::rawValue(*action), raw);
        QCOMPARE(CaptureActions::caseName(*action), caseName);
        // Raw value and case name each lead back to the same action, so both have to be unique.
        QCOMPARE(CaptureActions::fromCaseName(caseName), action);
        QCOMPARE(CaptureActions::title(*action), title);
        // Symbols may repeat: pin and pinLast both use "pin", areaCopy and openClipboard both use
        // "doc.on.clipboard". An action therefore cannot be found from its symbol.
        QCOMPARE(CaptureActions::symbol(*action), symbol);
        // The list has to be in raw value order, so that it can be indexed by raw value.
        QCOMPARE(CaptureActions::all().at(raw), *action);
    }

    void onlyRawValuesZeroToThirtyOneAreActions()
    {
        QCOMPARE(CaptureActions::all().size(), 32);
        QVERIFY(!CaptureActions::fromRawValue(-1));
        QVERIFY(!CaptureActions::fromRawValue(32));
        // The low 32 bits of this number are all zero. Cut down to an int before the range check
        // it would become 0 and pass for allInOne.
        QVERIFY(!CaptureActions::fromRawValue(qint64(1) << 40));
        // Case names are matched with regard to capitals: "area" is an action, "Area" is not.
        QVERIFY(!CaptureActions::fromCaseName(QStringLiteral("Area")));
        QVERIFY(!CaptureActions::fromCaseName(QString()));
    }

    void helpTitleNamesTheShortcut()
    {
        QCOMPARE(CaptureActions::helpTitle(CaptureAction::area, *m_shortcuts),
            QStringLiteral("Capture Area (Ctrl+Alt+Super+4)"));
        // With the default shortcuts this action has none, so the title stands alone, without
        // empty brackets.
        QCOMPARE(CaptureActions::helpTitle(CaptureAction::window, *m_shortcuts), QStringLiteral("Capture Window"));
    }

    void menuItems()
    {
        QObject owner;
        QAction *area = CaptureActions::menuItem(CaptureAction::area, *m_shortcuts, &owner);
        // Qt menus show what follows the tab in the shortcut column, so the label and the keys
        // line up separately.
        QCOMPARE(area->text(), QStringLiteral("Capture Area\tCtrl+Alt+Super+4"));
        // The entry carries the raw value, 1 for area, which fromRawValue turns back into the
        // action.
        QCOMPARE(area->data(), QVariant(1));
        QCOMPARE(area->shortcut(), QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::Key_4));
        QVERIFY(!area->icon().isNull());

        QAction *pinFile = CaptureActions::menuItem(CaptureAction::pinFile, *m_shortcuts, &owner);
        QCOMPARE(pinFile->text(), QString::fromUtf8("Pin an Image File\u2026"));
        // Without a shortcut the text has no tab either, and the key sequence is empty rather than
        // null data.
        QVERIFY(pinFile->shortcut().isEmpty());
        QCOMPARE(pinFile->data(), QVariant(22));
        // The owner given to menuItem is the action's parent, so both actions are deleted with it
        // at the end of the test.
        QCOMPARE(pinFile->parent(), &owner);
    }

    void everySymbolHasAThemeNameAndADrawing()
    {
        QStringList used = SymbolIcons::symbols();
        for (CaptureAction action : CaptureActions::all())
            QVERIFY2(used.contains(CaptureActions::symbol(action)), qPrintable(CaptureActions::symbol(action)));
        // Goes through the whole list of symbols, which may hold more than the actions use; the
        // loop before has shown that theirs are among them.
        for (const QString &symbol : used) {
            QVERIFY2(!SymbolIcons::themeName(symbol).isEmpty(), qPrintable(symbol));
            // FW_SOURCE_DIR is joined to the literal next to it by the compiler, so it has to be
            // defined as a quoted string. The drawings are read from the source tree, not from
            // built-in resources.
            const QString path = QStringLiteral(FW_SOURCE_DIR "/Resources/Symbols/") + symbol + QLatin1String(".svg");
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QSvgRenderer renderer(path);
            QVERIFY2(renderer.isValid(), qPrintable(path));
            QCOMPARE(renderer.viewBoxF(), QRectF(0, 0, 16, 16));
        }
    }

    void fallbackIconsDrawInTheTint()
    {
        const QImage image = SymbolIcons::fallbackIcon(QStringLiteral("record.circle"), QColor(200, 10, 20))
                                 .pixmap(QSize(32, 32))
                                 .toImage();
        QVERIFY(!image.isNull());
        // The centre of the filled dot carries the tint; a corner stays clear.
        QCOMPARE(QColor(image.pixel(16, 16)).rgb(), QColor(200, 10, 20).rgb());
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    void statusGlyphsAreMadeOnce()
    {
        // Kept, not redrawn: a second call hands out the very image of the first, and that image is
        // the glyph drawn at twice the point size.
        const QImage *plain = &TrayGlyph::plain();
        const QImage *withDot = &TrayGlyph::withDot();
        // Comparing addresses shows that the same object is returned; comparing the images, as
        // further down, would also pass for a fresh but equal drawing.
        QVERIFY(&TrayGlyph::plain() == plain);
        QVERIFY(&TrayGlyph::withDot() == withDot);
        QVERIFY(plain != withDot);
        QCOMPARE(*plain, TrayGlyph::draw(false, 2.0));
        QCOMPARE(*withDot, TrayGlyph::draw(true, 2.0));
        QVERIFY(*plain != *withDot);
        // The glyph is 18 points wide and high, so at twice the size it has 36 pixels each way.
        QCOMPARE(TrayGlyph::plain().size(), QSize(36, 36));
        QCOMPARE(TrayGlyph::plain().devicePixelRatio(), 2.0);
        QCOMPARE(TrayGlyph::accessibleDescription(false), QStringLiteral("Lumatrope"));
        QCOMPARE(TrayGlyph::accessibleDescription(true), QStringLiteral("Lumatrope, update ready"));
    }

    void statusGlyphsFollowTheirPaths()
    {
        const QImage plain = TrayGlyph::draw(false, 1.0);
        const QImage dot = TrayGlyph::draw(true, 1.0);
        // Only alpha is read, since the shape of a mask lies in its alpha. At a scale of 1 one
        // pixel is one point, and a row counted from the top is 18 less the y of the drawing.
        auto ink = [](const QImage &image, int x, int y) { return qAlpha(image.pixel(x, y)); };
        // Points in image rows (y down). The bracket corners lie 2 points in from each edge: the
        // top-left bracket's arm runs along row 2 from x 4 to 6.
        QVERIFY(ink(plain, 5, 2) > 128);
        QVERIFY(ink(plain, 2, 5) > 128);
        QVERIFY(ink(plain, 5, 15) > 128); // bottom-left
        QVERIFY(ink(plain, 12, 15) > 128); // bottom-right
        QVERIFY(ink(plain, 12, 2) > 128); // top-right bracket in the plain glyph
        QVERIFY(ink(plain, 14, 4) < 40); // …and no dot
        // In rows the dot covers 0 to 6 with its centre at (15, 3), so this pixel lies well inside
        // its radius of 3. In the plain glyph the same pixel is nearly clear.
        QVERIFY(ink(dot, 14, 4) > 200); // the dot fills (12, 12)…(18, 18) in y-up points
        QVERIFY(ink(dot, 15, 3) > 200);
        // The eye sits left of the centre and above it; the middle of the face is clear.
        QVERIFY(ink(plain, 7, 7) > 128);
        QVERIFY(ink(plain, 9, 12) < 60);
        // Both glyphs are masks: every pixel is black with some alpha.
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x)
                QCOMPARE(qRed(plain.pixel(x, y)), 0);
        }
    }

    void statusGlyphsTintForTheirPanel()
    {
        const QPixmap light = TrayGlyph::tinted(TrayGlyph::plain(), Qt::white);
        const QImage image = light.toImage();
        // The size of an image counts pixels whatever its device pixel ratio, so tinting has to
        // keep all 36 and not fall back to 18.
        QCOMPARE(image.size(), QSize(36, 36));
        // Pixel (10, 4) is point (5, 2) doubled, a spot the test of the paths finds inked.
        const QRgb corner = image.pixel(10, 4); // on the top-left bracket at twice the size
        QVERIFY(qAlpha(corner) > 128);
        QCOMPARE(qRed(corner), qAlpha(corner)); // white, premultiplied
    }
};

QTEST_MAIN(CaptureActionTest)
#include "tst_captureaction.moc"
