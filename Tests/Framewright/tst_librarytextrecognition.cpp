#include "Framewright/Library/LibraryTextRecognition.h"
#include "Framewright/StandIns/StandInTextEngine.h"
#include "Platform/Text/TesseractTextRecognizer.h"

#include <QFont>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

namespace {

QImage page(const QStringList &lines)
{
    QImage image(QSize(760, 40 + 28 * int(lines.size())), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    painter.setFont(font);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPoint(20, 40 + 28 * i), lines.at(i));
    return image;
}

} // namespace

// On-demand recognition: the engine a text capture loads while its area is chosen is the one that
// reads it, engines go once idle, and a warm engine reads as a freshly loaded one does.
class LibraryTextRecognitionTest : public QObject
{
    Q_OBJECT

private:
    std::atomic_int m_loads = 0;
    std::atomic_int m_alive = 0;

    TextEngineShelf::Loader loader()
    {
        return [this]() -> std::unique_ptr<TextRecognizer> {
            ++m_loads;
            return std::make_unique<StandInTextEngine>(
                m_alive, QList<RecognizedTextLine> { { QStringLiteral("Invoice 4711"), QRect(10, 10, 200, 20), 0.9 } });
        };
    }

    QTemporaryDir m_folder;

    QString pageFile()
    {
        const QString path = m_folder.filePath(QStringLiteral("page.png"));
        if (!page({}).save(path))
            return {};
        return path;
    }

private Q_SLOTS:
    void init()
    {
        m_loads = 0;
        m_alive = 0;
    }

    void thePreparedEngineReadsTheRequest()
    {
        LibraryTextRecognition recognition(loader());
        recognition.prepare();
        QTRY_COMPARE(m_alive.load(), 1);
        QCOMPARE(recognition.recognize(page({})).result(), QStringLiteral("Invoice 4711"));
        QCOMPARE(recognition.recognize(page({})).result(), QStringLiteral("Invoice 4711"));
        QCOMPARE(m_loads.load(), 1);
    }

    void idleEnginesGo()
    {
        LibraryTextRecognition recognition(loader(), std::chrono::milliseconds(50));
        QCOMPARE(recognition.recognize(page({})).result(), QStringLiteral("Invoice 4711"));
        QTRY_COMPARE(m_alive.load(), 0);
        // The next request loads one again.
        QCOMPARE(recognition.recognize(page({})).result(), QStringLiteral("Invoice 4711"));
        QCOMPARE(m_loads.load(), 2);
        // An engine loaded ahead for a request that never came goes too.
        QTRY_COMPARE(m_alive.load(), 0);
        recognition.prepare();
        QTRY_COMPARE(m_loads.load(), 3);
        QTRY_COMPARE(m_alive.load(), 0);
    }

    // The background reader borrows its engines as on-demand requests do, and they go once idle too,
    // though the reader's threads may live on.
    void theBackgroundReadersEnginesGoOnceIdle()
    {
        const QString file = pageFile();
        LibraryTextRecognition recognition(loader(), std::chrono::milliseconds(50));
        QCOMPARE(recognition.readFile(file).result(), std::optional(QStringLiteral("Invoice 4711")));
        QTRY_COMPARE(m_alive.load(), 0);
        QCOMPARE(recognition.readFile(file).result(), std::optional(QStringLiteral("Invoice 4711")));
        QCOMPARE(m_loads.load(), 2);
        QTRY_COMPARE(m_alive.load(), 0);
    }

    // The engine loaded while a text capture's area is chosen waits for that capture: a background
    // read in the meantime loads its own, on its own lowered thread.
    void aBackgroundReadLeavesTheEngineLoadedAhead()
    {
        const QString file = pageFile();
        LibraryTextRecognition recognition(loader());
        recognition.prepare();
        QTRY_COMPARE(m_alive.load(), 1);
        QCOMPARE(recognition.readFile(file).result(), std::optional(QStringLiteral("Invoice 4711")));
        QCOMPARE(m_loads.load(), 2);
        QCOMPARE(recognition.recognize(page({})).result(), QStringLiteral("Invoice 4711"));
        QCOMPARE(m_loads.load(), 2);
    }

    void aWarmEngineReadsAsAFreshOne()
    {
        const QImage first = page({ QStringLiteral("The quarterly report shows revenue growth."),
            QStringLiteral("Invoice number 4711 remains open.") });
        const QImage second = page({ QStringLiteral("Shipping times improved after the move."),
            QStringLiteral("Please review the attached figures."), QStringLiteral("Thank you for reading.") });
        const std::unique_ptr<TesseractTextRecognizer> fresh = TesseractTextRecognizer::create();
        QVERIFY(fresh);
        const QString expected = LibraryTextRecognition::text(second, *fresh);
        QVERIFY2(expected.contains(QStringLiteral("Shipping times improved")), qPrintable(expected));

        LibraryTextRecognition recognition;
        recognition.prepare();
        QVERIFY(recognition.recognize(first).result().contains(QStringLiteral("4711")));
        QCOMPARE(recognition.recognize(second).result(), expected);
    }
};

QTEST_MAIN(LibraryTextRecognitionTest)
#include "tst_librarytextrecognition.moc"
