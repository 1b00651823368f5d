/*
 * Runs export jobs against a temporary folder and checks the results and the files left there. The
 * jobs go through ExportBatch::write, or writeImage for a single picture, with a set of input and
 * output functions passed in: the standard set, or one in which encoding, writing or copying is
 * replaced to force a failure or count calls. Source files lie beside the Out folder, which init
 * makes anew before each test, so a test can judge its jobs by what Out holds.
 */
#include "Framewright/Library/ExportBatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// A batch of exports written one after the other: what each file becomes, how names are shared out,
// and how each way of failing is told apart, since the cards and the library window word them
// differently.
class ExportBatchTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString out() const { return m_dir.filePath(QStringLiteral("Out")); }
    QString file(const QString &name, const QByteArray &contents) const
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // A short write counts as a failure too. The empty path returned then would reach a job as
        // "no source", which is why some callers check it first.
        if (!f.open(QIODevice::WriteOnly) || f.write(contents) != contents.size())
            return {};
        return path;
    }
    QString picture(const QString &name) const
    {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = m_dir.filePath(name);
        // The format is named here, so the file holds a PNG whatever extension the name has.
        return image.save(path, "PNG") ? path : QString();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The temporary folder lives as long as the test object and is shared by all tests and
        // data rows, while init runs before each of them. Without this, a file left by one row
        // would change the names given out in the next and break the checks that Out is empty.
        QDir(out()).removeRecursively();
        QVERIFY(QDir().mkpath(out()));
    }

    void eachKindOfJobIsWritten()
    {
        QImage held(5, 5, QImage::Format_RGB32);
        held.fill(Qt::blue);
        const QString movie = file(QStringLiteral("take.mp4"), "movie bytes");
        const QString stored = picture(QStringLiteral("stored.png"));
        // Each job gives a held picture, a source path, whether that source is to be encoded, and
        // the file name wanted. The three cover the three routes: encode the held picture, copy
        // the source as it is, and decode the source and encode it again.
        const QList<ExportJob> jobs {
            { held, {}, false, QStringLiteral("Held.jpg") },
            { {}, movie, false, QStringLiteral("Take.mp4") },
            { {}, stored, true, QStringLiteral("Stored.jpg") },
        };
        const ExportResults results = ExportBatch::write(jobs, out(), ImageFormat::jpeg, ExportBatch::Io::standard());
        QCOMPARE(results.size(), 3);
        for (const ExportResult &result : results) {
            // The path is optional and set only on success, so it has to be checked before it is
            // dereferenced below.
            QVERIFY2(result.path, qPrintable(result.error));
            QCOMPARE(result.failure, ExportResult::Failure::none);
        }
        QCOMPARE(QImage(*results.at(0).path).size(), QSize(5, 5));
        QFile copied(*results.at(1).path);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        // The source is not a real movie, so equal bytes show that the copy neither decodes nor
        // changes it.
        QCOMPARE(copied.readAll(), QByteArray("movie bytes"));
        // Encoded in the batch's format, whatever the stored file was.
        QFile encoded(*results.at(2).path);
        QVERIFY(encoded.open(QIODevice::ReadOnly));
        // A JPEG file starts with the bytes FF D8, while stored.png was written as a PNG, so a
        // plain copy would fail here.
        QVERIFY(encoded.read(3).startsWith("\xFF\xD8"));
    }

    // Two jobs wanting one name, and a file already there, each keep their own.
    void namesAreSharedOutInOrder()
    {
        // Put straight into Out, which init has already made, so that the name is taken before the
        // batch starts.
        QVERIFY(!file(QStringLiteral("Out/Shot.png"), "already here").isEmpty());
        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(Qt::green);
        const QList<ExportJob> jobs { { image, {}, false, QStringLiteral("Shot.png") },
            { image, {}, false, QStringLiteral("Shot.png") } };
        const ExportResults results = ExportBatch::write(jobs, out(), ImageFormat::png, ExportBatch::Io::standard());
        // Shot.png is taken on disk, so the first job gets "Shot 2.png". That name is then taken
        // as well, and the second job moves on to "Shot 3.png".
        QCOMPARE(QFileInfo(*results.at(0).path).fileName(), QStringLiteral("Shot 2.png"));
        QCOMPARE(QFileInfo(*results.at(1).path).fileName(), QStringLiteral("Shot 3.png"));
    }

    void failuresAreToldApart_data()
    {
        QTest::addColumn<QString>("source"); // "", "gone", "garbled", "picture"
        QTest::addColumn<bool>("encodeSource");
        QTest::addColumn<bool>("encoderFails");
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<bool>("folderGone");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("words");
        using F = ExportResult::Failure;
        // Neither a picture nor a path is given: the source matches no branch in the test, so the
        // path stays null.
        QTest::newRow("no source") << "" << false << false << false << false << int(F::missing) << "missing";
        QTest::newRow("source gone") << "gone" << true << false << false << false << int(F::missing) << "missing";
        QTest::newRow("not a picture") << "garbled" << true << false << false << false << int(F::unreadable)
                                       << "could not open";
        QTest::newRow("encoder fails") << "picture" << true << true << false << false << int(F::encoding) << "JPEG";
        QTest::newRow("disk full") << "picture" << true << false << true << false << int(F::writing)
                                   << "The disk is full.";
        // With encodeSource off the garbled source is only copied, so the failure is the write's
        // and not "unreadable" as in the row that decodes the same file.
        QTest::newRow("copy, disk full") << "garbled" << false << false << true << false << int(F::writing)
                                         << "The disk is full.";
        QTest::newRow("folder gone") << "picture" << true << false << false << true << int(F::writing)
                                     << "doesn’t exist";
    }
    void failuresAreToldApart()
    {
        QFETCH(QString, source);
        QFETCH(bool, encodeSource);
        QFETCH(bool, encoderFails);
        QFETCH(bool, writeFails);
        QFETCH(bool, folderGone);
        QFETCH(int, failure);
        QFETCH(QString, words);
        QString path;
        if (source == QLatin1String("gone"))
            path = m_dir.filePath(QStringLiteral("gone.png"));
        else if (source == QLatin1String("garbled"))
            path = file(QStringLiteral("garbled.png"), "not a picture");
        else if (source == QLatin1String("picture"))
            path = picture(QStringLiteral("picture.png"));
        ExportBatch::Io io = ExportBatch::Io::standard();
        // An empty optional is how the encoder reports failure, as opposed to returning bytes.
        if (encoderFails)
            io.encode = [](const QImage &, ImageFormat) { return std::optional<QByteArray>(); };
        const AtomicFile::Result full { false, QStringLiteral("The disk is full."), false };
        // Both functions are replaced because the two disk-full rows take different routes: one
        // writes encoded bytes, the other copies the source file.
        if (writeFails) {
            io.writeFile = [full](const QString &, const QByteArray &) { return full; };
            io.copyFile = [full](const QString &, const QString &) { return full; };
        }
        // This comes after the source is made. The picture lies beside Out and not in it, so it
        // survives, and the missing destination is the only thing left to fail.
        if (folderGone)
            QVERIFY(QDir(out()).removeRecursively());
        const ExportResults results
            = ExportBatch::write({ { {}, path, encodeSource, QStringLiteral("A.jpg") } }, out(), ImageFormat::jpeg, io);
        QCOMPARE(results.size(), 1);
        QVERIFY(!results.first().path);
        QCOMPARE(int(results.first().failure), failure);
        // The kind of failure and its wording are checked apart, since rows with the same kind,
        // such as a full disk and a missing folder, must still read differently.
        QVERIFY2(results.first().error.contains(words), qPrintable(results.first().error));
        // A job that failed leaves nothing half-written behind.
        QCOMPARE(QDir(out()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // One job failing does not stop the ones after it.
    void aFailureDoesNotStopTheBatch()
    {
        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(Qt::green);
        // The first job has neither a picture nor a source, so it fails before the second, which
        // holds its picture, gets its turn.
        const ExportResults results = ExportBatch::write(
            { { {}, {}, false, QStringLiteral("Lost.mp4") }, { image, {}, false, QStringLiteral("Kept.png") } }, out(),
            ImageFormat::png, ExportBatch::Io::standard());
        QVERIFY(!results.at(0).path);
        QVERIFY(results.at(1).path);
        QCOMPARE(QDir(out()).entryList(QDir::Files), QStringList { QStringLiteral("Kept.png") });
    }

    // A single picture the library exports: the PNG it already holds is written as it is when the
    // format is PNG, and the picture is encoded otherwise (or when no PNG is held); a failed encoding
    // writes nothing.
    void aSinglePictureUsesTheHeldPNGOnlyForPNG_data()
    {
        QTest::addColumn<ImageFormat>("format");
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<bool>("encodes");
        QTest::addColumn<QByteArray>("written");
        // The held bytes are not a valid PNG, so this row passes only if they are written without
        // being decoded or encoded again.
        QTest::addRow("png held") << ImageFormat::png << QByteArray("held png") << false << QByteArray("held png");
        QTest::addRow("png none held") << ImageFormat::png << QByteArray() << true << QByteArray("encoded");
        QTest::addRow("jpeg held") << ImageFormat::jpeg << QByteArray("held png") << true << QByteArray("encoded");
        // An empty "written" stands for a failing encoder. The held PNG must not be used in its
        // place, since the format asked for is JPEG.
        QTest::addRow("jpeg fails") << ImageFormat::jpeg << QByteArray("held png") << true << QByteArray();
    }

    void aSinglePictureUsesTheHeldPNGOnlyForPNG()
    {
        QFETCH(ImageFormat, format);
        QFETCH(QByteArray, held);
        QFETCH(bool, encodes);
        QFETCH(QByteArray, written);
        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(Qt::green);
        int encoded = 0;
        ExportBatch::Io io = ExportBatch::Io::standard();
        // The lambda captures by reference: it counts its calls in a local and reads the row's
        // "written" to decide whether to fail. That works because writeImage has returned its
        // result before these locals go.
        io.encode = [&](const QImage &, ImageFormat) -> std::optional<QByteArray> {
            ++encoded;
            if (written.isEmpty())
                return std::nullopt;
            return QByteArray("encoded");
        };
        const ExportResult result = ExportBatch::writeImage(image, held, out(), QStringLiteral("One.png"), format, io);
        // An attempt that fails counts too, so the "jpeg fails" row expects one call although no
        // file comes of it.
        QCOMPARE(encoded, encodes ? 1 : 0);
        if (written.isEmpty()) {
            QVERIFY(!result.path);
            QCOMPARE(result.failure, ExportResult::Failure::encoding);
            QVERIFY(QDir(out()).isEmpty());
            return;
        }
        QVERIFY2(result.path, qPrintable(result.error));
        QCOMPARE(QFileInfo(*result.path).fileName(), QStringLiteral("One.png"));
        QFile file(*result.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), written);
    }
};

QTEST_MAIN(ExportBatchTest)
#include "tst_exportbatch.moc"
