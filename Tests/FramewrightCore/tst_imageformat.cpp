#include "FramewrightCore/Imaging/ImageFormat.h"

#include <QTest>

class ImageFormatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void imageFormatTable()
    {
        struct Row
        {
            ImageFormat format;
            const char *raw, *title, *extension;
        };
        const Row rows[] = { { ImageFormat::png, "png", "PNG", "png" }, { ImageFormat::jpeg, "jpeg", "JPEG", "jpg" },
            { ImageFormat::heic, "heic", "HEIC", "heic" } };
        QCOMPARE(ImageFormats::allCases().size(), 3);
        for (int i = 0; i < 3; ++i) {
            const Row &row = rows[i];
            QCOMPARE(ImageFormats::allCases().at(i), row.format);
            QCOMPARE(ImageFormats::rawValue(row.format), QLatin1String(row.raw));
            QCOMPARE(ImageFormats::title(row.format), QLatin1String(row.title));
            QCOMPARE(ImageFormats::fileExtension(row.format), QLatin1String(row.extension));
            QCOMPARE(ImageFormats::fromRawValue(QLatin1String(row.raw)), row.format);
            QCOMPARE(SaveAsFormats::imageFormat(SaveAsFormats::fromImageFormat(row.format)), row.format);
        }
    }

    void saveAsFormatTable()
    {
        QCOMPARE(SaveAsFormats::allCases().size(), 4);
        QCOMPARE(SaveAsFormats::allCases().last(), SaveAsFormat::pdf);
        QCOMPARE(SaveAsFormats::imageFormat(SaveAsFormat::pdf), std::nullopt);
        QCOMPARE(SaveAsFormats::fileExtension(SaveAsFormat::pdf), QStringLiteral("pdf"));
        QCOMPARE(SaveAsFormats::fileExtension(SaveAsFormat::jpeg), QStringLiteral("jpg"));
        QCOMPARE(SaveAsFormats::fromRawValue(QStringLiteral("pdf")), SaveAsFormat::pdf);
    }

    void rawValuesMatchExactly_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::newRow("upper case") << QStringLiteral("PNG");
        QTest::newRow("extension, not raw value") << QStringLiteral("jpg");
        QTest::newRow("padded") << QStringLiteral(" png");
        QTest::newRow("empty") << QString();
    }

    void rawValuesMatchExactly()
    {
        QFETCH(QString, raw);
        QCOMPARE(ImageFormats::fromRawValue(raw), std::nullopt);
        QCOMPARE(SaveAsFormats::fromRawValue(raw), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(ImageFormatTest)
#include "tst_imageformat.moc"
