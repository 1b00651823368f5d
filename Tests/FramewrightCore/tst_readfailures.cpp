#include "FramewrightCore/Storage/ReadFailures.h"
#include "FramewrightCore/Storage/RegularFile.h"
#include "Support/IsolatedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// A file of the library that cannot be read is refused at once, whatever sits at its path, and is not
// read again until something changes there: a pipe must not hang the reader, a device must not feed
// it without end, and a picture that never decodes must not be decoded at every repaint.
class ReadFailuresTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_env;
    QString path() const { return m_env->root() + QLatin1String("/capture.png"); }
    QString outside() const { return m_env->root() + QLatin1String("/outside/Documents.txt"); }

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    // Lays the thing the row names at path().
    bool lay(const QString &kind)
    {
        const QByteArray name = QFile::encodeName(path());
        if (kind == u"regular")
            return write(path(), "12345");
        if (kind == u"pipe")
            return ::mkfifo(name.constData(), 0600) == 0;
        if (kind == u"device")
            return ::symlink("/dev/zero", name.constData()) == 0;
        if (kind == u"link out")
            return QDir().mkpath(QFileInfo(outside()).path()) && write(outside(), "private")
                && ::symlink(QFile::encodeName(outside()).constData(), name.constData()) == 0;
        if (kind == u"oversized")
            return write(path(), QByteArray(64, 'x'));
        if (kind == u"folder")
            return QDir().mkdir(path());
        return false;
    }

private Q_SLOTS:
    void init() { m_env = std::make_unique<IsolatedEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void failedFilesAreNotReadAgainUntilTheyChange_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why"); // empty: the file is read
        QTest::newRow("regular") << QStringLiteral("regular") << QString();
        QTest::newRow("pipe") << QStringLiteral("pipe") << QStringLiteral("not a regular file");
        QTest::newRow("device") << QStringLiteral("device") << QStringLiteral("is a link");
        QTest::newRow("link out of the folder") << QStringLiteral("link out") << QStringLiteral("is a link");
        QTest::newRow("oversized") << QStringLiteral("oversized") << QStringLiteral("larger than");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("not a regular file");
    }

    void failedFilesAreNotReadAgainUntilTheyChange()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        QVERIFY(lay(kind));
        ReadFailures failures;

        // As the library reads its files: links refused, a bound on the size, never waiting.
        const RegularFile::Stamp before = RegularFile::stamp(path());
        const RegularFile::Read read = RegularFile::read(path(), 16, RegularFile::Links::refuse);
        QCOMPARE(read.ok(), why.isEmpty());
        if (read.ok()) {
            QCOMPARE(read.bytes, QByteArray("12345"));
            QVERIFY(!failures.failedBefore(path()));
            return;
        }
        QVERIFY2(read.error.contains(why), qPrintable(read.error));
        failures.remember(path(), before);
        QVERIFY(failures.failedBefore(path()));
        QVERIFY(failures.failedBefore(path())); // and still, while nothing changes
        QVERIFY(!failures.failedBefore(m_env->root() + QLatin1String("/another.png")));

        // Something else at the path, or the same file changed: it is read again, and now it reads.
        if (kind == u"oversized") {
            QVERIFY(::truncate(QFile::encodeName(path()).constData(), 5) == 0);
        } else {
            QVERIFY(kind == u"folder" ? QDir().rmdir(path()) : QFile::remove(path()));
            QVERIFY(write(path(), "12345"));
        }
        QVERIFY(!failures.failedBefore(path()));
        QVERIFY(RegularFile::read(path(), 16, RegularFile::Links::refuse).ok());
        if (kind == u"link out")
            QCOMPARE(RegularFile::read(outside(), 16).bytes, QByteArray("private"));
    }

    void aChangeDuringTheFailedReadCountsAsAChange()
    {
        // The stamp is taken before the read: a file rewritten while it was being read is tried again.
        QVERIFY(write(path(), QByteArray(64, 'x')));
        ReadFailures failures;
        const RegularFile::Stamp before = RegularFile::stamp(path());
        QVERIFY(!RegularFile::read(path(), 16).ok());
        QVERIFY(write(path(), "12345"));
        failures.remember(path(), before);
        QVERIFY(!failures.failedBefore(path()));
        failures.remember(path(), RegularFile::stamp(path()));
        QVERIFY(failures.failedBefore(path()));
        failures.forget(path());
        QVERIFY(!failures.failedBefore(path()));
    }
};

QTEST_GUILESS_MAIN(ReadFailuresTest)
#include "tst_readfailures.moc"
