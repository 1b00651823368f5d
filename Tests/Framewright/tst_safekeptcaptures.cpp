#include "Framewright/Library/SafekeptCaptures.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/PatternWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>

// The pixels of a capture kept aside until the library holds it: written as they are, read back only
// when whole, and turned into pictures in "Recovered" at the next start.
class SafekeptCapturesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<IsolatedEnvironment> m_isolated;

    QString recoveredFolder() const { return m_isolated->dataHome() + QStringLiteral("/Framewright/Recovered"); }

    static QStringList entries(const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

private Q_SLOTS:
    void init() { m_isolated = std::make_unique<IsolatedEnvironment>(); }
    void cleanup() { m_isolated.reset(); }

    void picturesComeBackAsTheyWere_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::newRow("opaque") << PatternWindow::pattern(QSize(37, 11)).convertToFormat(QImage::Format_RGB32);
        QTest::newRow("with alpha") << PatternWindow::pattern(QSize(5, 9)).convertToFormat(QImage::Format_ARGB32);
        // Rows padded to four bytes.
        QTest::newRow("24-bit") << PatternWindow::pattern(QSize(7, 3)).convertToFormat(QImage::Format_RGB888);
        QTest::newRow("one pixel") << PatternWindow::solid(QSize(1, 1), Qt::red);
    }

    void picturesComeBackAsTheyWere()
    {
        QFETCH(QImage, picture);
        const QImage read = SafekeptCaptures::deserialize(SafekeptCaptures::serialize(picture));
        QCOMPARE(read.format(), picture.format());
        QCOMPARE(read, picture);
    }

    void piecesThatAreNotOneWholePictureAreRefused_data()
    {
        const QByteArray whole = SafekeptCaptures::serialize(PatternWindow::pattern(QSize(6, 4)));
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << whole.left(whole.size() - 1);
        QTest::newRow("too long") << whole + QByteArray(1, '\0');
        QTest::newRow("header only") << whole.left(35);
        QByteArray foreign = whole;
        foreign[0] = 'X';
        QTest::newRow("another kind of file") << foreign;
        QByteArray noFormat = whole;
        noFormat[35 - 4] = 0; // QImage::Format_Invalid
        QTest::newRow("no format") << noFormat;
        QByteArray narrowLines = whole;
        narrowLines[35 - 8] = 4; // fewer bytes a line than six pixels need
        QTest::newRow("lines too narrow") << narrowLines;
        QByteArray huge = whole;
        huge[19 + 2] = 0x7f; // a width far beyond any screen
        QTest::newRow("absurd width") << huge;
    }

    void piecesThatAreNotOneWholePictureAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(SafekeptCaptures::deserialize(bytes).isNull());
    }

    void aKeptPictureIsReleasedOnceStored()
    {
        const QString kept = SafekeptCaptures::keep(PatternWindow::pattern(QSize(8, 8)));
        QVERIFY(!kept.isEmpty());
        QCOMPARE(QFileInfo(kept).absolutePath(), SafekeptCaptures::folder());
        QVERIFY(SafekeptCaptures::folder().startsWith(m_isolated->tempDir()));
        QCOMPARE(entries(SafekeptCaptures::folder()), QStringList { QFileInfo(kept).fileName() });
        SafekeptCaptures::release(kept);
        QVERIFY(entries(SafekeptCaptures::folder()).isEmpty());
        SafekeptCaptures::release(QString()); // nothing kept, nothing done
    }

    void whatAKilledProgramKeptIsRecoveredAsPictures()
    {
        const QImage first = PatternWindow::pattern(QSize(12, 7));
        const QImage second = PatternWindow::solid(QSize(3, 4), Qt::blue);
        QVERIFY(!SafekeptCaptures::keep(first).isEmpty());
        QVERIFY(!SafekeptCaptures::keep(second).isEmpty());
        const QString folder = SafekeptCaptures::folder();
        // A write cut short by the kill, and a piece that lost its end.
        QFile part(folder + QStringLiteral("/cut.pixels.part"));
        QVERIFY(part.open(QIODevice::WriteOnly) && part.write("LUMATROPE") > 0);
        part.close();
        QFile broken(folder + QStringLiteral("/broken.pixels"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        QVERIFY(broken.write(SafekeptCaptures::serialize(first).chopped(3)) > 0);
        broken.close();

        const SafekeptCaptures::Recovery recovery = SafekeptCaptures::recover(folder, recoveredFolder());
        QCOMPARE(recovery.error, QString());
        QCOMPARE(recovery.recovered.size(), 2);
        QList<QImage> pictures;
        for (const QString &path : recovery.recovered) {
            QCOMPARE(QFileInfo(path).absolutePath(), recoveredFolder());
            QVERIFY(path.endsWith(QLatin1String(".png")));
            pictures.append(QImage(path));
        }
        QCOMPARE(entries(recoveredFolder()).size(), 2);
        QVERIFY(std::any_of(pictures.cbegin(), pictures.cend(), [&](const QImage &p) { return samePixels(p, first); }));
        QVERIFY(
            std::any_of(pictures.cbegin(), pictures.cend(), [&](const QImage &p) { return samePixels(p, second); }));
        // Nothing is left to recover twice.
        QVERIFY(entries(folder).isEmpty());
        QVERIFY(SafekeptCaptures::recover(folder, recoveredFolder()).recovered.isEmpty());
    }

    void aPictureTheLibrarysLeftoversHoldIsNotRecoveredTwice()
    {
        const QImage stored = PatternWindow::pattern(QSize(12, 7));
        const QImage other = PatternWindow::solid(QSize(12, 7), Qt::blue);
        QVERIFY(!SafekeptCaptures::keep(stored).isEmpty());
        QVERIFY(!SafekeptCaptures::keep(other).isEmpty());
        // The library had written its file when the program ended; its sweep moved the folder aside.
        const QString leftover = recoveredFolder() + QStringLiteral("/B654193D-184F-4581-ACC9-4267EEF9DC68");
        QVERIFY(QDir().mkpath(leftover));
        QVERIFY(stored.save(leftover + QStringLiteral("/Lumatrope.png")));

        const SafekeptCaptures::Recovery recovery
            = SafekeptCaptures::recover(SafekeptCaptures::folder(), recoveredFolder(), { leftover });
        QCOMPARE(recovery.recovered.size(), 1);
        QVERIFY(samePixels(QImage(recovery.recovered.first()), other));
        QVERIFY(entries(SafekeptCaptures::folder()).isEmpty());
    }

    void nothingKeptRecoversNothing()
    {
        const SafekeptCaptures::Recovery recovery
            = SafekeptCaptures::recover(SafekeptCaptures::folder(), recoveredFolder());
        QVERIFY(recovery.recovered.isEmpty());
        QCOMPARE(recovery.error, QString());
        QVERIFY(!QFileInfo::exists(recoveredFolder()));
    }
};

QTEST_MAIN(SafekeptCapturesTest)
#include "tst_safekeptcaptures.moc"
