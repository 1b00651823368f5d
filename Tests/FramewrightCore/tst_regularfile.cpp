/*
 * Checks that RegularFile accepts regular files up to a size limit and refuses everything else
 * without hanging. Each row creates one kind of file system entry under the same path, then passes
 * that path to both refusal() and read(). The two must agree on the verdict and on the message.
 */
#include "FramewrightCore/Storage/RegularFile.h"
#include "Support/IsolatedEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// What the program reads because a user or a file named it: only a regular file of bounded size,
// and never by waiting on something that is not one.
class RegularFileTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_env;
    QString path() const { return m_env->root() + QLatin1String("/named"); }

private Q_SLOTS:
    // Qt Test calls init() before each data row and cleanup() after it, so a row does not share
    // its environment with the one before.
    void init() { m_env = std::make_unique<IsolatedEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void onlyRegularFilesOfBoundedSize_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("why");
        QTest::newRow("file") << QStringLiteral("file") << qint64(5) << true << QString();
        // Links are followed, and what counts is the file they lead to.
        QTest::newRow("link to a file") << QStringLiteral("link") << qint64(5) << true << QString();
        QTest::newRow("empty file") << QStringLiteral("empty") << qint64(5) << true << QString();
        // The limit is inclusive: five bytes pass with a limit of 5 and fail with 4.
        QTest::newRow("over the limit") << QStringLiteral("file") << qint64(4) << false
                                        << QStringLiteral("larger than");
        // The limit is generous in this row and those below, so the refusal must come from the
        // kind of entry and not from its size.
        QTest::newRow("pipe") << QStringLiteral("pipe") << qint64(1 << 20) << false
                              << QStringLiteral("not a regular file");
        // This device supplies bytes without end, so reading until the end of the file would never
        // finish.
        QTest::newRow("link to /dev/zero")
            << QStringLiteral("zero") << qint64(1 << 20) << false << QStringLiteral("not a regular file");
        QTest::newRow("folder") << QStringLiteral("folder") << qint64(1 << 20) << false
                                << QStringLiteral("not a regular file");
        QTest::newRow("missing") << QStringLiteral("missing") << qint64(1 << 20) << false
                                 << QStringLiteral("Could not open");
    }

    void onlyRegularFilesOfBoundedSize()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, limit);
        QFETCH(bool, accepted);
        QFETCH(QString, why);
        const QByteArray name = QFile::encodeName(path());
        const QByteArray bytes = kind == u"empty" ? QByteArray() : QByteArray("12345");
        if (kind == u"file" || kind == u"empty" || kind == u"link") {
            // For a link the bytes go into a separate target file. The object goes out of scope at
            // the end of this block, which closes the file and writes out its buffer before it is
            // read.
            QFile file(kind == u"link" ? path() + QLatin1String(".target") : path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            if (kind == u"link")
                QCOMPARE(::symlink(QFile::encodeName(file.fileName()).constData(), name.constData()), 0);
        } else if (kind == u"pipe") {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == u"zero") {
            QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkdir(path()));
        }

        // No writer ever opens the pipe: a blocking open would never return.
        QElapsedTimer clock;
        clock.start();
        const std::optional<QString> refusal = RegularFile::refusal(path(), limit);
        const RegularFile::Read read = RegularFile::read(path(), limit);
        // The bound covers both calls together. It catches an open that waits for a while and then
        // gives up.
        QVERIFY(clock.elapsed() < 5000);

        QCOMPARE(!refusal.has_value(), accepted);
        QCOMPARE(read.ok(), accepted);
        // Only an absent file sets this flag, so a caller can tell "not there" from "there but
        // refused".
        QCOMPARE(read.missing, kind == u"missing");
        if (accepted) {
            QCOMPARE(read.bytes, bytes);
        } else {
            // Reading the optional is valid here because the comparison with accepted above ends
            // the test if it is empty.
            QVERIFY2(refusal->contains(why), qPrintable(*refusal));
            QCOMPARE(read.error, *refusal);
            QVERIFY(read.error.contains(path()));
            // A refused file must not hand over part of its content, as could happen if the limit
            // were noticed only while reading.
            QVERIFY(read.bytes.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(RegularFileTest)
#include "tst_regularfile.moc"
