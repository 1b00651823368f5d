#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Editor/EditorTool.h"
#include "Framewright/Recording/DrawingToolRow.h"
#include "Framewright/Settings/SettingsPanes.h"
#include "Framewright/Shortcuts/CaptureAction.h"
#include "FramewrightCore/Library/LibraryFilter.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QTest>

namespace {

// The symbols that notices and menus name outside the capture actions' own table.
const char *const namedInTheSources[] = {
    "arrow.counterclockwise", // no previous area
    "arrow.down.circle", // the update item of the status menu
    "arrow.uturn.backward", // undo notices
    "arrow.uturn.forward", // the editor's Redo
    "info.circle", // update notices
    "sidebar.left", // the library's Show Sidebar
    "sidebar.right", // the library's Show Inspector
    "stop.fill", // the recording pill
    "text.alignleft", // the library's text-capture badge
    "doc", // "Nothing to open"
    "doc.on.clipboard", // copied
    "exclamationmark.triangle",
    "photo", // "No screenshot yet"
    "square.and.arrow.down", // saved
    "text.viewfinder", // text copied
};

// Whether any pixel of the icon drawn at that size carries ink.
bool hasInk(const QIcon &icon, int side)
{
    const QImage image = icon.pixmap(QSize(side, side)).toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

} // namespace

class SymbolIconsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // No icon theme at all: every icon has to come from the bundled drawings.
        QIcon::setThemeSearchPaths({});
        QIcon::setFallbackSearchPaths({});
        QIcon::setThemeName(QString());
    }

    void everySymbolDraws_data()
    {
        QTest::addColumn<QString>("symbol");
        QStringList all = SymbolIcons::symbols();
        for (const char *symbol : namedInTheSources)
            all.append(QLatin1String(symbol));
        for (CaptureAction action : CaptureActions::all())
            all.append(CaptureActions::symbol(action));
        for (EditorTool tool : EditorTools::allCases()) {
            if (!EditorTools::symbolName(tool).isEmpty())
                all.append(EditorTools::symbolName(tool));
        }
        // The redaction tool draws its own glyph in both tool rows.
        for (int tool = int(InkTool::move); tool <= int(InkTool::spotlight); ++tool) {
            if (InkTool(tool) != InkTool::redact)
                all.append(DrawingToolRow::symbol(InkTool(tool)));
        }
        for (SettingsPane pane : SettingsPanes::all())
            all.append(SettingsPanes::symbol(pane));
        for (LibraryFilter filter : LibraryFilters::allCases())
            all.append(LibraryFilters::symbol(filter));
        all.removeDuplicates();
        for (const QString &symbol : std::as_const(all))
            QTest::newRow(qPrintable(symbol)) << symbol;
    }

    void everySymbolDraws()
    {
        QFETCH(QString, symbol);
        QVERIFY2(SymbolIcons::symbols().contains(symbol), "the symbol is missing from the table");
        QVERIFY(!SymbolIcons::themeName(symbol).isEmpty());
        const QIcon icon = SymbolIcons::icon(symbol);
        QVERIFY(!icon.isNull());
        QVERIFY2(hasInk(icon, 16), "the icon draws nothing");
        QVERIFY(hasInk(icon, 48));
    }

    // Drawings are kept once drawn; a new text colour (a change to dark mode) must still show.
    void aDrawingFollowsThePalette()
    {
        const QIcon icon = SymbolIcons::icon(QStringLiteral("doc"));
        const QPalette original = QGuiApplication::palette();
        const auto inkColour = [&icon] {
            const QImage image = icon.pixmap(QSize(32, 32)).toImage();
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) == 255)
                        return QColor(image.pixel(x, y));
                }
            }
            return QColor();
        };
        for (const QColor text : { QColor(Qt::red), QColor(Qt::blue), QColor(Qt::red) }) {
            QPalette palette = original;
            palette.setColor(QPalette::Active, QPalette::WindowText, text);
            QGuiApplication::setPalette(palette);
            QCOMPARE(inkColour(), text);
        }
        QGuiApplication::setPalette(original);
    }

    void unknownSymbolsHaveNoIcon()
    {
        QVERIFY(SymbolIcons::themeName(QStringLiteral("no.such.symbol")).isEmpty());
        QVERIFY(SymbolIcons::icon(QStringLiteral("no.such.symbol")).isNull());
    }
};

QTEST_MAIN(SymbolIconsTest)
#include "tst_symbolicons.moc"
