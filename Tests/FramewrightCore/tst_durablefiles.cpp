/*
 * Checks AtomicFile against real files in a fresh folder for each test. Content goes in through a
 * producer that hands pieces to a sink and finally answers whether the whole is good; the helper
 * pieces builds such producers, including ones that give up at the end. The tests then look at the
 * disk as well as the result: a failed operation must leave the old content in place and no new
 * file behind.
 */
#include "FramewrightCore/Storage/AtomicFile.h"
#include "Support/IsolatedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

namespace {

// A file that can't be opened gives the same empty array as an empty file, so tests for absence
// use QFile::exists instead.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing QVERIFY returns from this helper only; the calling test runs on, though it is marked
// as failed. The bytes reach the disk when file is destroyed at the end.
void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Hands the bytes over in pieces of `piece` bytes, then answers `finish`.
AtomicFile::Producer pieces(const QByteArray &bytes, qsizetype piece, bool finish = true)
{
    // Captures by value, because the producer is called after pieces has returned and its
    // arguments are gone.
    return [=](const AtomicFile::Sink &sink) {
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            // The last piece may be shorter: 14 bytes in pieces of 3 arrive as 3, 3, 3, 3 and 2. A
            // sink that answers false stops the producer at once.
            if (!sink(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at))))
                return false;
        }
        // With finish false, every byte has been delivered before the producer gives up, which is
        // the latest point at which a write can be abandoned.
        return finish;
    };
}

} // namespace

// The durable file operations the library builds on: streamed replacement, exclusive creation,
// copies, links and folders.
class DurableFilesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_env;
    QString path(const char *name) const { return m_env->root() + QLatin1Char('/') + QLatin1String(name); }
    QStringList entries() const
    {
        // Hidden entries are listed too, so a leftover temporary file whose name starts with a dot
        // would be noticed.
        return QDir(m_env->root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    // Runs before each test function and each data row, so files made by one never meet the next.
    void init() { m_env = std::make_unique<IsolatedEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void streamedReplacement()
    {
        put(path("index"), "old");
        const QStringList before = entries();
        // 1,000,000 bytes, which at 4096 a piece makes 245 calls of the sink, the last with 576
        // bytes.
        const QByteArray large = QByteArray("0123456789").repeated(100000);

        const AtomicFile::Result abandoned = AtomicFile::write(path("index"), pieces(large, 4096, false));
        QVERIFY(!abandoned.ok);
        QVERIFY(!abandoned.replaced);
        QCOMPARE(contents(path("index")), QByteArray("old"));
        QCOMPARE(entries(), before); // no temporary file left behind

        const AtomicFile::Result written = AtomicFile::write(path("index"), pieces(large, 4096));
        QVERIFY2(written.ok, qPrintable(written.error));
        QVERIFY(written.replaced);
        QCOMPARE(contents(path("index")), large);
        QCOMPARE(entries(), before);
    }

    void replacementKeepsTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("private") << 0600;
        QTest::newRow("shared") << 0644;
        QTest::newRow("group") << 0640;
        // An ordinary owner can't open a file of mode 0400 for writing, yet the replacement must
        // succeed and end up with the same mode.
        QTest::newRow("read-only") << 0400;
    }

    void replacementKeepsTheMode()
    {
        QFETCH(int, mode);
        put(path("settings"), "old");
        QCOMPARE(::chmod(QFile::encodeName(path("settings")).constData(), mode_t(mode)), 0);
        const AtomicFile::Result written = AtomicFile::write(path("settings"), QByteArray("new"));
        QVERIFY2(written.ok, qPrintable(written.error));
        QCOMPARE(contents(path("settings")), QByteArray("new"));
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(path("settings")).constData(), &info), 0);
        // The mask removes the file type from st_mode and keeps the permission bits with setuid,
        // setgid and sticky.
        QCOMPARE(int(info.st_mode & 07777), mode);
    }

    void exclusiveCreation()
    {
        put(path("taken"), "keep");
        QVERIFY(!AtomicFile::create(path("taken"), pieces("new", 1)).ok);
        QCOMPARE(contents(path("taken")), QByteArray("keep"));

        QVERIFY(!AtomicFile::create(path("abandoned"), pieces("half", 2, false)).ok);
        QVERIFY(!QFile::exists(path("abandoned")));

        QVERIFY(AtomicFile::create(path("fresh"), pieces("made in pieces", 3)).ok);
        QCOMPARE(contents(path("fresh")), QByteArray("made in pieces"));
    }

    void copies()
    {
        const QByteArray large = QByteArray("abc").repeated(1 << 20); // several read pieces
        put(path("source"), large);
        QVERIFY(AtomicFile::createCopy(path("source"), path("copy")).ok);
        QCOMPARE(contents(path("copy")), large);
        QVERIFY(!AtomicFile::createCopy(path("source"), path("copy")).ok); // never over an existing file

        const AtomicFile::Result missing = AtomicFile::createCopy(path("missing"), path("nothing"));
        QVERIFY(!missing.ok);
        // The error has to name the source, so the user can tell which file was not found.
        QVERIFY(missing.error.contains(QLatin1String("missing")));
        QVERIFY(!QFile::exists(path("nothing")));

        // A pipe with no writer would block a plain open and read for ever.
        QCOMPARE(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
        QVERIFY(!AtomicFile::createCopy(path("pipe"), path("from pipe")).ok);
        QVERIFY(!QFile::exists(path("from pipe")));
        QDir().mkdir(path("folder"));
        QVERIFY(!AtomicFile::createCopy(path("folder"), path("from folder")).ok);
    }

    void links()
    {
        put(path("file"), "shared");
        QVERIFY(AtomicFile::link(path("file"), path("second name")).ok);
        struct stat first = {};
        struct stat second = {};
        QCOMPARE(::stat(QFile::encodeName(path("file")).constData(), &first), 0);
        QCOMPARE(::stat(QFile::encodeName(path("second name")).constData(), &second), 0);
        // Both names lie in one folder and so on one file system, where equal inode numbers mean
        // one file, not a copy.
        QCOMPARE(first.st_ino, second.st_ino);
        QVERIFY(!AtomicFile::link(path("file"), path("second name")).ok);
        QVERIFY(!AtomicFile::link(path("missing"), path("third name")).ok);
    }

    void folders()
    {
        QVERIFY(AtomicFile::createFolder(path("a/b/c")).ok);
        QVERIFY(QFileInfo(path("a/b/c")).isDir());
        QVERIFY(AtomicFile::createFolder(path("a/b/c")).ok); // already there
        // A plain file can neither serve as a parent folder nor pass for the folder asked for,
        // although an existing folder does count as success.
        put(path("blocker"), "x");
        QVERIFY(!AtomicFile::createFolder(path("blocker/d")).ok);
        QVERIFY(!AtomicFile::createFolder(path("blocker")).ok);
    }
};

QTEST_GUILESS_MAIN(DurableFilesTest)
#include "tst_durablefiles.moc"
