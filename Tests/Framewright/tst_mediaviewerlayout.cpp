/*
 * Checks the media viewer's sizes and texts with data tables. QTest runs each test slot once for
 * every row of the slot with the same name plus _data; the slot fetches the columns by name and
 * compares one MediaViewerLayout call with the expected value. No viewer window is opened and the
 * rows share no state, so they can be read and changed one at a time. The expected sizes depend on
 * the layout's margins and limits, so changing those means working out new numbers here.
 */
#include "Framewright/Editor/MediaViewerLayout.h"

#include <QTest>

// QTest keeps each table cell as a meta-type value, and this makes the optionals usable as
// columns. The macro has to stand at global scope, ahead of the first addColumn that names the
// type.
Q_DECLARE_METATYPE(std::optional<QSize>)
Q_DECLARE_METATYPE(std::optional<double>)

// Where the viewer frames its media, how large its window opens and what its subtitle says.
class MediaViewerLayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mediaSize_data()
    {
        QTest::addColumn<LibraryMediaKind>("kind");
        QTest::addColumn<std::optional<QSize>>("pixels");
        // A cell's type has to match its column exactly, so the rows write 1.0 and not 1.
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("movie at 1x") << LibraryMediaKind::movie << std::optional(QSize(1920, 1080)) << 1.0
                                     << QSizeF(1920, 1080);
        // A movie's pixels are divided by the screen's scale: 1920 / 2 = 960 and 1080 / 2 = 540.
        QTest::newRow("movie on a 2x screen")
            << LibraryMediaKind::movie << std::optional(QSize(1920, 1080)) << 2.0 << QSizeF(960, 540);
        QTest::newRow("gif keeps its pixels")
            << LibraryMediaKind::gif << std::optional(QSize(400, 300)) << 2.0 << QSizeF(400, 300);
        QTest::newRow("unknown size") << LibraryMediaKind::movie << std::optional<QSize>() << 1.0 << QSizeF(1280, 720);
        // One side of zero makes the whole size unusable, so it falls back to 1280 × 720 just as a
        // missing size does.
        QTest::newRow("empty size") << LibraryMediaKind::gif << std::optional(QSize(0, 300)) << 1.0
                                    << QSizeF(1280, 720);
    }
    void mediaSize()
    {
        QFETCH(LibraryMediaKind, kind);
        QFETCH(std::optional<QSize>, pixels);
        QFETCH(qreal, scale);
        QFETCH(QSizeF, expected);
        QCOMPARE(MediaViewerLayout::mediaSize(kind, pixels, scale), expected);
    }

    void frame_data()
    {
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QSizeF>("aspect");
        QTest::addColumn<QRect>("expected");
        // A margin of 24 on each side leaves 400 × 552. The width is the limit: 400 × 9 / 16 = 225
        // high, and (600 − 225) / 2 = 187.5 rounds to 188.
        QTest::newRow("wide media in a tall stage")
            << QRect(0, 0, 448, 600) << QSizeF(16, 9) << QRect(24, 188, 400, 225);
        // Here the height is the limit: 448 − 48 = 400, half of that is the width, and x = (848 −
        // 200) / 2 = 324.
        QTest::newRow("tall media in a wide stage")
            << QRect(0, 0, 848, 448) << QSizeF(1, 2) << QRect(324, 24, 200, 400);
        // 40 − 48 is negative: with no room inside the margins the result is a null rectangle.
        QTest::newRow("stage smaller than the margins") << QRect(0, 0, 40, 40) << QSizeF(16, 9) << QRect();
        QTest::newRow("no aspect") << QRect(0, 0, 400, 400) << QSizeF() << QRect();
    }
    void frame()
    {
        QFETCH(QRect, bounds);
        QFETCH(QSizeF, aspect);
        QFETCH(QRect, expected);
        QCOMPARE(MediaViewerLayout::frame(bounds, aspect), expected);
    }

    void contentSize_data()
    {
        QTest::addColumn<QSizeF>("media");
        // Height the window needs beside the media and its margins. In the first row 240 + 48 + 60
        // = 348 is raised to the least height, 420.
        QTest::addColumn<int>("chrome");
        QTest::addColumn<std::optional<QSize>>("available");
        QTest::addColumn<QSize>("expected");
        // Small media is never enlarged; the window keeps its least size.
        QTest::newRow("small") << QSizeF(320, 240) << 60 << std::optional<QSize>() << QSize(640, 420);
        // 1920 × 1080 is scaled by min(1232 / 1920, (820 − 60 − 48) / 1080) = 0.6416…
        QTest::newRow("large") << QSizeF(1920, 1080) << 60 << std::optional<QSize>() << QSize(1280, 801);
        // Each side is capped by itself: 1280 becomes 1024 and 801 becomes 700. Fitting the media
        // anew would give a height of only 549 + 108 = 657.
        QTest::newRow("limited by the screen")
            << QSizeF(1920, 1080) << 60 << std::optional(QSize(1024, 700)) << QSize(1024, 700);
    }
    void contentSize()
    {
        QFETCH(QSizeF, media);
        QFETCH(int, chrome);
        QFETCH(std::optional<QSize>, available);
        QFETCH(QSize, expected);
        QCOMPARE(MediaViewerLayout::contentSize(media, chrome, available), expected);
    }

    void subtitle_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<std::optional<double>>("duration");
        QTest::addColumn<std::optional<QSize>>("pixels");
        QTest::addColumn<bool>("gif");
        QTest::addColumn<QString>("expected");
        const QString today = QStringLiteral("Today, ");
        QTest::newRow("narrow movie") << false << std::optional(75.4) << std::optional(QSize(1920, 1080)) << false
                                      << QStringLiteral("1:15 \u00B7 1920 \u00D7 1080");
        QTest::newRow("gif loops") << false << std::optional<double>() << std::optional(QSize(400, 300)) << true
                                   << QStringLiteral("400 \u00D7 300 \u00B7 Loops");
        QTest::newRow("nothing known") << false << std::optional<double>() << std::optional<QSize>() << false
                                       << QString();
        QTest::newRow("wide shows the date")
            << true << std::optional(5.0) << std::optional<QSize>() << false << QStringLiteral("Today");
    }
    void subtitle()
    {
        QFETCH(bool, wide);
        QFETCH(std::optional<double>, duration);
        QFETCH(std::optional<QSize>, pixels);
        QFETCH(bool, gif);
        QFETCH(QString, expected);
        const QString text = MediaViewerLayout::subtitle(QDateTime::currentDateTime(), wide, duration, pixels, gif);
        // The wide text holds the current time, which no table can name, so only its start and its
        // end are checked. The end is the row's 5.0 seconds, shown as 0:05.
        if (wide)
            QVERIFY2(text.startsWith(expected) && text.endsWith(QStringLiteral(" \u00B7 0:05")), qPrintable(text));
        else
            QCOMPARE(text, expected);
    }
};

QTEST_MAIN(MediaViewerLayoutTest)
#include "tst_mediaviewerlayout.moc"
