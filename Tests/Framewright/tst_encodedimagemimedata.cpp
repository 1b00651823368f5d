/*
 * Builds clipboard data from the encoded bytes of a PNG and checks both ways of reading it: the
 * bytes under image/png and the picture decoded from them. One test asks the object directly, the
 * other goes through the application's clipboard.
 */
#include "Framewright/Library/EncodedImageMimeData.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTest>

class EncodedImageMimeDataTest : public QObject
{
    Q_OBJECT

    static QByteArray png(const QImage &image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private Q_SLOTS:
    void handsOutTheFileAndDecodesOnlyWhenAsked()
    {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(10, 200, 30));
        // One pixel of another colour shows that the picture itself comes back, not just its size.
        // PNG is lossless, so the colour can be compared exactly.
        picture.setPixel(3, 4, qRgb(255, 0, 0));
        const QByteArray bytes = png(picture);

        EncodedImageMimeData data(bytes);
        QVERIFY(data.hasImage());
        QVERIFY(data.hasFormat(QStringLiteral("image/png")));
        // Other programs get the stored bytes themselves, not a new encoding.
        QCOMPARE(data.data(QStringLiteral("image/png")), bytes);
        const QImage decoded = qvariant_cast<QImage>(data.imageData());
        QCOMPARE(decoded.size(), picture.size());
        QCOMPARE(decoded.pixel(3, 4), qRgb(255, 0, 0));
        QVERIFY(!data.hasText());
    }

    void theClipboardGivesTheImageBack()
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // The clipboard takes ownership of the data object, so the test must not delete it.
        QGuiApplication::clipboard()->setMimeData(new EncodedImageMimeData(png(picture)));
        QCOMPARE(QGuiApplication::clipboard()->image().pixel(2, 2), QColor(Qt::blue).rgb());
    }
};

QTEST_MAIN(EncodedImageMimeDataTest)
#include "tst_encodedimagemimedata.moc"
