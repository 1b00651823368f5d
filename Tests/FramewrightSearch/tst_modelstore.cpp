/*
 * Tests how model files are fetched, verified, installed and removed, and how progress is worded.
 * Fixture builds two small files and a store setup that points at a local HTTPS server; a test
 * adjusts the routes, and runDownload() starts the store and waits for its end signal. init()
 * gives every test a new server and folder, while the certificate authority is shared by all of
 * them. The full disk case runs this same executable again as a child process, which main() sends
 * to runOnFullDisk() instead of the test runner.
 */
#include "FramewrightSearch/Download/DownloadProgressText.h"
#include "FramewrightSearch/Download/ModelDownload.h"
#include "FramewrightSearch/Download/ModelIntegrity.h"
#include "FramewrightSearch/Download/ProgressGate.h"
#include "FramewrightSearch/Store/SearchModelStore.h"
#include "LoopbackHttpsServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>

using namespace std::chrono_literals;
using Route = LoopbackHttpsServer::Route;
Q_DECLARE_METATYPE(SearchFailure)
Q_DECLARE_METATYPE(std::optional<SearchFailure>)

namespace {

const QString revision = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

// The same size and seed give the same bytes in any process. The full disk child relies on this:
// it builds the model again with seed 1 and gets the size and digest of the file its parent
// serves.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Two small model files served by the test's own server, and a store that fetches them.
struct Fixture
{
    QByteArray model = randomBytes(300000, 1);
    QByteArray projector = randomBytes(120000, 2);
    ModelStoreSetup setup;

    Fixture(const QString &root, const LoopbackHttpsServer &server, const TestAuthority &authority)
    {
        setup.root = root;
        setup.revision = revision;
        setup.directoryName = QStringLiteral("qwen3-vl-2b-") + revision.left(12);
        // Sizes and digests come from the bytes themselves, so a test makes a download fail by
        // changing what the server sends, not the setup.
        setup.files = { { QStringLiteral("model.gguf"), model.size(), sha256(model) },
            { QStringLiteral("projector.gguf"), projector.size(), sha256(projector) } };
        setup.hub = server.base();
        setup.connection.authorities = authority.authority();
        // Short enough for a stalled transfer to end well within the 20 seconds runDownload()
        // waits.
        setup.connection.stallTimeout = 1500ms;
    }

    // Taken from the setup's own URL, so the routes follow whatever address the store will ask
    // for.
    QString path(int index) const { return setup.url(setup.files.at(index)).path(); }
    // The failure tests call this first and then replace a single route; calling it again
    // afterwards puts the right answers back.
    void serveAll(LoopbackHttpsServer &server) const
    {
        server.route(path(0), Route { 200, model, {}, Route::Ending::whole });
        server.route(path(1), Route { 200, projector, {}, Route::Ending::whole });
    }
};

std::optional<SearchFailure> runDownload(SearchModelStore &store)
{
    // The spy exists before the start, so even a quick end is counted. An empty result means
    // success; the two texts below mark a start that was refused and an end that did not come.
    QSignalSpy ended(&store, &SearchModelStore::downloadEnded);
    if (store.download() != SearchModelStore::DownloadStart::started)
        return SearchFailure::system(QStringLiteral("not started"));
    if (!ended.wait(20000))
        return SearchFailure::system(QStringLiteral("no end"));
    return ended.first().first().value<std::optional<SearchFailure>>();
}

QStringList stagingFolders(const QString &root)
{
    return QDir(root).entryList({ QStringLiteral("download-*") }, QDir::Dirs | QDir::NoDotAndDotDot);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// The full-disk run: in a mount namespace of its own, the model folder is a tmpfs too small for the
// model, so that the real file system reports the error.
int runOnFullDisk(char **argv)
{
    // QCoreApplication keeps a reference to the count, so it must outlive the object. The value 1
    // shows Qt only the program name and hides the full disk arguments.
    static int argumentCount = 1;
    QCoreApplication app(argumentCount, argv);
    // A new mount namespace can still share mount events with the one it was copied from, so the
    // tree is made private before the tmpfs is mounted; otherwise that mount could show up
    // outside. Both calls need privileges, and 77 tells fullDisk() to skip.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return 77;
    QTemporaryDir root;
    // 64 KiB is 65,536 bytes, far below the 300,000 of the model, so writing must fail partway.
    if (::mount("lumatrope-test", QFile::encodeName(root.path()).constData(), "tmpfs", 0, "size=64k") != 0)
        return 77;
    ModelStoreSetup setup;
    setup.root = root.path();
    setup.revision = revision;
    setup.directoryName = QStringLiteral("model");
    const QByteArray model = randomBytes(300000, 1);
    setup.files = { { QStringLiteral("model.gguf"), model.size(), sha256(model) } };
    setup.hub = QUrl(QString::fromLatin1(argv[2]));
    setup.connection.authorities = QSslCertificate::fromPath(QString::fromLocal8Bit(argv[3]));
    SearchModelStore store(setup);
    const std::optional<SearchFailure> failure = runDownload(store);
    // Checked before the unmount, which would hide whatever the store left in the folder.
    const bool clean = stagingFolders(root.path()).isEmpty() && !store.isDownloading();
    std::printf("%s\n", failure ? qPrintable(failure->detail) : "success");
    if (!clean)
        std::printf(
            "left: %s\n", qPrintable(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ')));
    ::umount(QFile::encodeName(root.path()).constData());
    // The exit code tells only whether staging was removed and the store is idle; how the download
    // ended is in the printed line, which the parent compares.
    return clean ? 0 : 1;
}

} // namespace

class ModelStoreTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestAuthority> m_authority;
    std::unique_ptr<LoopbackHttpsServer> m_server;
    std::unique_ptr<QTemporaryDir> m_root;

private slots:
    void initTestCase()
    {
        qRegisterMetaType<std::optional<SearchFailure>>();
        m_authority = std::make_unique<TestAuthority>();
        QVERIFY(m_authority->isValid());
    }

    void init()
    {
        // Runs before each test and each data row, so routes, request counts and files from one
        // never reach the next.
        m_server = std::make_unique<LoopbackHttpsServer>(m_authority->serverConfiguration());
        m_root = std::make_unique<QTemporaryDir>();
    }

    void downloadInstalls()
    {
        Fixture fixture(m_root->path(), *m_server, *m_authority);
        fixture.serveAll(*m_server);
        // A staging folder that a crashed run left behind goes when a download starts.
        writeFile(m_root->filePath(QStringLiteral("download-LEFTOVER/model.gguf")), "partial");
        SearchModelStore store(fixture.setup);
        QVERIFY(!store.isInstalled());
        QSignalSpy changed(&store, &SearchModelStore::changed);
        QCOMPARE(runDownload(store), std::nullopt);
        QVERIFY(store.isInstalled());
        QVERIFY(!store.isDownloading() && !store.isVerifying() && !store.downloadStarted());
        QCOMPARE(store.progress(), 1.0);
        QVERIFY(changed.size() >= 3);
        QVERIFY(stagingFolders(m_root->path()).isEmpty());
        QFile marker(QDir(store.directory()).filePath(QStringLiteral("verified-revision")));
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll(), revision.toUtf8());
        // The mask keeps just the group and other read bits, and neither may be set on the
        // installed model.
        QCOMPARE(QFileInfo(QDir(store.directory()).filePath(QStringLiteral("model.gguf"))).permissions()
                & (QFile::ReadOther | QFile::ReadGroup),
            QFile::Permissions());
        QVERIFY(SearchModelStore(fixture.setup).isInstalled());

        // Installed: nothing to do; remove() takes it away.
        QCOMPARE(store.download(), SearchModelStore::DownloadStart::alreadyInstalled);
        QCOMPARE(store.remove(), std::nullopt);
        QVERIFY(!store.isInstalled());
        QVERIFY(!QFileInfo::exists(store.directory()));
        QCOMPARE(store.remove(), std::nullopt);
    }

    void installationCheck()
    {
        Fixture fixture(m_root->path(), *m_server, *m_authority);
        const QString folder = QDir(m_root->path()).filePath(fixture.setup.directoryName);
        writeFile(QDir(folder).filePath(QStringLiteral("model.gguf")), fixture.model);
        writeFile(QDir(folder).filePath(QStringLiteral("projector.gguf")), fixture.projector);
        // The files are right but the marker has an extra newline, so the marker must match byte
        // for byte.
        writeFile(QDir(folder).filePath(QStringLiteral("verified-revision")), revision.toUtf8() + "\n");
        QVERIFY(!SearchModelStore::hasInstallation(folder, fixture.setup));
        writeFile(QDir(folder).filePath(QStringLiteral("verified-revision")), revision.toUtf8());
        QVERIFY(SearchModelStore::hasInstallation(folder, fixture.setup));
        // The marker is right but one file is a byte short, 119,999 instead of 120,000, so sizes
        // are checked even with a valid marker.
        writeFile(QDir(folder).filePath(QStringLiteral("projector.gguf")), fixture.projector.chopped(1));
        QVERIFY(!SearchModelStore::hasInstallation(folder, fixture.setup));

        // A later download replaces the incomplete copy entirely.
        writeFile(QDir(folder).filePath(QStringLiteral("stray")), "old");
        fixture.serveAll(*m_server);
        SearchModelStore store(fixture.setup);
        QVERIFY(!store.isInstalled());
        QCOMPARE(runDownload(store), std::nullopt);
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("stray"))));
        QVERIFY(SearchModelStore::hasInstallation(folder, fixture.setup));
    }

    void failures_data()
    {
        // The number selects the case in failures() that changes a route, so the two lists must be
        // kept in step.
        QTest::addColumn<int>("kind");
        QTest::addColumn<SearchFailure>("failure"); // the detail is only checked for not being empty
        QTest::newRow("not found") << 0 << SearchFailure::of(LocalSearchError::download);
        QTest::newRow("partial content") << 1 << SearchFailure::of(LocalSearchError::download);
        QTest::newRow("redirect to http") << 2 << SearchFailure::of(LocalSearchError::download);
        QTest::newRow("one byte short") << 3 << SearchFailure::of(LocalSearchError::integrity);
        QTest::newRow("one byte more") << 4 << SearchFailure::of(LocalSearchError::integrity);
        QTest::newRow("other digest") << 5 << SearchFailure::of(LocalSearchError::integrity);
        QTest::newRow("stall") << 6 << SearchFailure::system({});
        QTest::newRow("disconnect") << 7 << SearchFailure::system({});
        QTest::newRow("second file fails") << 8 << SearchFailure::of(LocalSearchError::download);
    }

    // Every failure leaves no staging, the flags cleared, and the copies already on disk as they were.
    void failures()
    {
        QFETCH(int, kind);
        QFETCH(SearchFailure, failure);
        Fixture fixture(m_root->path(), *m_server, *m_authority);
        fixture.serveAll(*m_server);
        QByteArray corrupt = fixture.model;
        // Flips one bit and keeps the length, so the size check passes and the digest alone can
        // reveal the change.
        corrupt[1000] = char(corrupt[1000] ^ 1);
        const QString first = fixture.path(0);
        switch (kind) {
        case 0:
            m_server->route(first, Route { 404, "no", {}, Route::Ending::whole });
            break;
        case 1:
            // The body is complete and right, so the refusal comes from the status 206 alone.
            m_server->route(first, Route { 206, fixture.model, {}, Route::Ending::whole });
            break;
        case 2:
            // The target keeps host, port and path; the change from https to http is what must be
            // refused.
            m_server->route(first,
                Route { 302, {}, QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->port()).arg(first).toUtf8(),
                    Route::Ending::whole });
            break;
        case 3:
            // 299,999 bytes are served here and 300,001 in the next case, against the 300,000 in
            // the setup; a wrong length counts as an integrity failure, not a download failure.
            m_server->route(first, Route { 200, fixture.model.chopped(1), {}, Route::Ending::whole });
            break;
        case 4:
            m_server->route(first, Route { 200, fixture.model + "x", {}, Route::Ending::whole });
            break;
        case 5:
            m_server->route(first, Route { 200, corrupt, {}, Route::Ending::whole });
            break;
        case 6:
            m_server->route(first, Route { 200, fixture.model, {}, Route::Ending::stall });
            break;
        case 7:
            m_server->route(first, Route { 200, fixture.model, {}, Route::Ending::disconnect });
            break;
        case 8:
            // The first file is served correctly here, so a staged copy of it must go as well.
            m_server->route(fixture.path(1), Route { 500, "oops", {}, Route::Ending::whole });
            break;
        }
        // Another revision's folder lies beside the new one, and the later checks prove that a
        // failed download does not touch it.
        const QString otherRevision = m_root->filePath(QStringLiteral("qwen3-vl-2b-older/model.gguf"));
        writeFile(otherRevision, "older model");
        SearchModelStore store(fixture.setup);
        const std::optional<SearchFailure> result = runDownload(store);
        QVERIFY(result);
        if (failure.kind == SearchFailure::Kind::system) {
            QCOMPARE(result->kind, SearchFailure::Kind::system);
            QVERIFY(!result->detail.isEmpty());
        } else {
            QCOMPARE(*result, failure);
        }
        QVERIFY(!store.isInstalled() && !store.isDownloading() && !store.isVerifying() && !store.downloadStarted());
        QVERIFY(stagingFolders(m_root->path()).isEmpty());
        QVERIFY(!QFileInfo::exists(store.directory()));
        QFile older(otherRevision);
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older model"));

        // The next download starts clean and succeeds.
        fixture.serveAll(*m_server);
        QCOMPARE(runDownload(store), std::nullopt);
        QVERIFY(store.isInstalled());
    }

    void redirectOverHttpsIsFollowed()
    {
        Fixture fixture(m_root->path(), *m_server, *m_authority);
        fixture.serveAll(*m_server);
        m_server->route(QStringLiteral("/elsewhere"), Route { 200, fixture.model, {}, Route::Ending::whole });
        m_server->route(fixture.path(0),
            Route { 302, {}, QStringLiteral("https://127.0.0.1:%1/elsewhere").arg(m_server->port()).toUtf8(),
                Route::Ending::whole });
        SearchModelStore store(fixture.setup);
        QCOMPARE(runDownload(store), std::nullopt);
        QVERIFY(m_server->paths().contains(QStringLiteral("/elsewhere")));
    }

    void untrustedServerIsRefused()
    {
        Fixture fixture(m_root->path(), *m_server, *m_authority);
        fixture.serveAll(*m_server);
        fixture.setup.connection.authorities.clear(); // the system's authorities do not know the test's
        SearchModelStore store(fixture.setup);
        const std::optional<SearchFailure> result = runDownload(store);
        QVERIFY(result && result->kind == SearchFailure::Kind::system);
        QVERIFY(!store.isInstalled());
    }

    void cancelAndBusy()
    {
        Fixture fixture(m_root->path(), *m_server, *m_authority);
        fixture.serveAll(*m_server);
        m_server->route(fixture.path(0), Route { 200, fixture.model, {}, Route::Ending::stall });
        SearchModelStore store(fixture.setup);
        store.cancel(); // no lasting effect
        QSignalSpy ended(&store, &SearchModelStore::downloadEnded);
        QCOMPARE(store.download(), SearchModelStore::DownloadStart::started);
        QCOMPARE(store.download(), SearchModelStore::DownloadStart::busy);
        QCOMPARE(store.remove(), std::optional(SearchFailure::of(LocalSearchError::busy)));
        // Waits until some bytes have arrived, so the cancel hits a transfer under way and
        // progress must stay between 0 and 1 afterwards. The cancel has to come before the 1,500
        // ms stall limit, which would end the download with a system failure instead.
        QTRY_VERIFY_WITH_TIMEOUT(store.progress() > 0.0, 10000);
        store.cancel();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);
        QCOMPARE(
            ended.first().first().value<std::optional<SearchFailure>>(), std::optional(SearchFailure::cancelled()));
        QVERIFY(!store.isDownloading() && !store.isVerifying() && !store.downloadStarted());
        QVERIFY(store.progress() > 0.0 && store.progress() < 1.0);
        QVERIFY(stagingFolders(m_root->path()).isEmpty());
    }

    void cancelledTransferSendsNothing()
    {
        QNetworkAccessManager network;
        ModelDownload transfer(&network, {});
        transfer.cancel();
        // The cancel comes before the start, yet finished is still sent, and later through the
        // event loop, so a caller waiting for the signal is not left hanging. No request reaches
        // the server and no file is created.
        QSignalSpy finished(&transfer, &ModelDownload::finished);
        transfer.start(
            m_server->base().resolved(QUrl(QStringLiteral("/x"))), m_root->filePath(QStringLiteral("x")), 10);
        QVERIFY(finished.wait(5000));
        QCOMPARE(
            finished.first().first().value<std::optional<SearchFailure>>(), std::optional(SearchFailure::cancelled()));
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("x"))));
    }

    void fullDisk()
    {
        Fixture fixture(m_root->path(), *m_server, *m_authority);
        fixture.serveAll(*m_server);
        QProcess child;
        // The child changes its own mount namespace, so this process and its temporary folders
        // stay as they are.
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--full-disk"), m_server->base().toString(), m_authority->authorityPath() });
        QVERIFY(child.waitForStarted());
        QSignalSpy finished(&child, &QProcess::finished);
        QVERIFY(finished.wait(30000));
        if (child.exitCode() == 77)
            QSKIP("no private mount namespace here");
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
        QVERIFY2(child.exitCode() == 0, qPrintable(output));
        // The child prints the failure's detail, which must be the operating system's own text for
        // a full disk.
        QCOMPARE(output, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    }

    void integrity()
    {
        const QString path = m_root->filePath(QStringLiteral("file"));
        writeFile(path, QByteArray());
        const QString emptyDigest = sha256(QByteArray());
        QCOMPARE(ModelIntegrity::verify(path, 0, emptyDigest), std::nullopt);
        const QByteArray bytes = randomBytes(3 << 20, 3);
        writeFile(path, bytes);
        QCOMPARE(ModelIntegrity::verify(path, bytes.size(), sha256(bytes)), std::nullopt);
        QCOMPARE(ModelIntegrity::verify(path, bytes.size(), sha256(bytes).toUpper()),
            std::optional(SearchFailure::of(LocalSearchError::integrity)));
        // A size off by one in either direction is refused although the digest is right: 3,145,727
        // and 3,145,729 against the real 3,145,728.
        QCOMPARE(ModelIntegrity::verify(path, bytes.size() - 1, sha256(bytes)),
            std::optional(SearchFailure::of(LocalSearchError::integrity)));
        QCOMPARE(ModelIntegrity::verify(path, bytes.size() + 1, sha256(bytes)),
            std::optional(SearchFailure::of(LocalSearchError::integrity)));
        const std::atomic_bool stop { true };
        // With the stop flag already set, a file that would pass gives cancelled, so stopping is
        // told apart from a bad file.
        QCOMPARE(ModelIntegrity::verify(path, bytes.size(), sha256(bytes), &stop),
            std::optional(SearchFailure::cancelled()));
        const auto missing = ModelIntegrity::verify(m_root->filePath(QStringLiteral("none")), 1, emptyDigest);
        QVERIFY(missing && missing->kind == SearchFailure::Kind::system);
    }

    void progressGate()
    {
        // The gate lets one update through per 0.2 seconds. 10.1 is too soon after 10.0; 10.15 is
        // forced and restarts the interval, so 10.3 is refused at 0.15 after it, though 0.3 after
        // the first; 10.4 passes at 0.25.
        ProgressGate gate(0.2);
        QVERIFY(gate.admit(10.0, false));
        QVERIFY(!gate.admit(10.1, false));
        QVERIFY(gate.admit(10.15, true));
        QVERIFY(!gate.admit(10.3, false));
        QVERIFY(gate.admit(10.4, false));
    }

    void amounts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("zeros");
        QTest::addColumn<QString>("text");
        // Units are decimal, with two places for GB, one for MB and none for KB: 1,552,463,168
        // gives 1.55. Rounding can move a value up a unit, so 999,999 bytes reads 1.0 MB and not
        // 1000 KB. Without zeros, 1.20 shortens to 1.2 and 2.00 to 2.
        QTest::newRow("model") << qint64(1552463168) << true << "1.55 GB";
        QTest::newRow("500 MB") << qint64(500000000) << true << "500.0 MB";
        QTest::newRow("1.2 GB") << qint64(1200000000) << true << "1.20 GB";
        QTest::newRow("1.2 GB, zeros dropped") << qint64(1200000000) << false << "1.2 GB";
        QTest::newRow("2 GB, zeros dropped") << qint64(2000000000) << false << "2 GB";
        QTest::newRow("kilobytes") << qint64(12345) << true << "12 KB";
        QTest::newRow("bytes") << qint64(999) << true << "999 bytes";
        QTest::newRow("rounds up a unit") << qint64(999999) << true << "1.0 MB";
    }
    void amounts()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, zeros);
        QFETCH(QString, text);
        QCOMPARE(DownloadProgressText::amount(bytes, zeros), text);
    }

    void timeLeft_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // Below 50 seconds no number is given. From 90 on, minutes are rounded: 90 / 60 is 1.5 and
        // becomes 2, 3569 / 60 is 59.48 and stays 59. 3570 / 60 rounds to 60 and reads as an hour,
        // and 5400 / 3600 is 1.5, so 2 hours.
        QTest::newRow("49.9") << 49.9 << "Less than a minute left";
        QTest::newRow("50") << 50.0 << "About a minute left";
        QTest::newRow("89") << 89.0 << "About a minute left";
        QTest::newRow("90") << 90.0 << "About 2 minutes left";
        QTest::newRow("3569") << 3569.0 << "About 59 minutes left";
        QTest::newRow("3570") << 3570.0 << "About an hour left";
        QTest::newRow("5399") << 5399.0 << "About an hour left";
        QTest::newRow("5400") << 5400.0 << "About 2 hours left";
    }
    void timeLeft()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(SearchModelStore::timeLeft(seconds), text);
    }

    void progressLineBeforeAnyBytes()
    {
        ModelStoreSetup setup;
        setup.root = m_root->path();
        SearchModelStore store(setup);
        QCOMPARE(store.progressDescription(), QStringLiteral("Starting \u00B7 1.55 GB"));
        QCOMPARE(store.secondsRemaining(QDateTime::currentDateTimeUtc()), std::nullopt);
    }
};

int main(int argc, char **argv)
{
    // Must come before the application object below, since runOnFullDisk() creates its own and
    // only one may exist. The count check guards argv[2] and argv[3].
    if (argc > 3 && qstrcmp(argv[1], "--full-disk") == 0)
        return runOnFullDisk(argv);
    QCoreApplication app(argc, argv);
    ModelStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_modelstore.moc"
