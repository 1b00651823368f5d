#include "Platform/Updates/Updater.h"
#include "Support/UpdateTestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using UpdateTestKit::Member;

namespace {

// Fails every write after the first `allowed` bytes, as a full disk does.
class FullDiskUpdater : public Updater
{
public:
    FullDiskUpdater(UpdaterSettings settings, qint64 allowed) : Updater(std::move(settings)), m_left(allowed) { }

protected:
    bool writeStaged(QFile &file, const QByteArray &data) override
    {
        if (data.size() > m_left) {
            m_left = 0;
            return false;
        }
        m_left -= data.size();
        return Updater::writeStaged(file, data);
    }

private:
    qint64 m_left;
};

// Everything under `root` but the staging folder: type, mode, link target or content.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(root).relativeFilePath(path);
        if (name == u".staging" || name.startsWith(QStringLiteral(".staging/")))
            continue;
        const QFileInfo info(path);
        QByteArray entry = QByteArray::number(int(info.permissions()));
        if (info.isSymLink()) {
            entry += " link " + QFile::symLinkTarget(path).toUtf8();
        } else if (info.isFile()) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            entry += " file " + file.readAll();
        } else {
            entry += " folder";
        }
        tree.insert(name, entry);
    }
    return tree;
}

bool stagingEmpty(const QString &root)
{
    const QDir staging(root + QStringLiteral("/.staging"));
    return !staging.exists() || staging.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

enum class Fault {
    tampered,
    wrongSignature,
    unknownKey,
    equalVersion,
    olderVersion,
    truncated,
    overlong,
    absoluteMember,
    parentMember,
    linkLeaving,
    hardLink,
    device,
    setUserId,
    noProgram,
    httpRedirect,
    fullDisk,
};

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(UpdateTestKit::Member)

class tst_Updater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void installsANewerSignedRelease();
    void refusesAndLeavesTheInstallAlone_data();
    void refusesAndLeavesTheInstallAlone();
    void linksAreFollowedThroughTheTree_data();
    void linksAreFollowedThroughTheTree();
    void slowServersEndWithinTheDeadline_data();
    void slowServersEndWithinTheDeadline();
    void installRefusesADowngrade();
    void findsTheInstallRoot();
    void prunesAllButOneOlderVersion_data();
    void prunesAllButOneOlderVersion();

private:
    UpdaterSettings settings() const;
    UpdateFeedItem publish(
        const QString &version, const QByteArray &archive, const UpdateTestKit::KeyPair &key, qint64 length = -1);
    void serveFeed(const QList<UpdateFeedItem> &items);
    // Checks and, when something is found, downloads; answers the ready item or the failure text.
    QString runToTheEnd(Updater &updater, bool *becameReady = nullptr);

    QTemporaryDir m_folder;
    std::unique_ptr<UpdateTestServer> m_server;
    UpdateTestKit::KeyPair m_release;
    UpdateTestKit::KeyPair m_stranger;
    std::unique_ptr<QTemporaryDir> m_root;
};

void tst_Updater::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_server = std::make_unique<UpdateTestServer>(m_folder.path());
    QVERIFY2(m_server->isReady(), qPrintable(m_server->failure()));
    m_release = UpdateTestKit::makeKeyPair(m_folder.path(), QStringLiteral("release"));
    m_stranger = UpdateTestKit::makeKeyPair(m_folder.path(), QStringLiteral("stranger"));
    QCOMPARE(m_release.publicKey.size(), 32);
    QCOMPARE(m_stranger.publicKey.size(), 32);
}

void tst_Updater::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    const QString bin = m_root->path() + QStringLiteral("/versions/1.0.0/bin");
    QVERIFY(QDir().mkpath(bin));
    QFile program(bin + QStringLiteral("/lumatrope"));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\nexit 0\n");
    program.close();
    QVERIFY(program.setPermissions(program.permissions() | QFile::ExeOwner));
    QVERIFY(QFile::link(QStringLiteral("versions/1.0.0"), m_root->path() + QStringLiteral("/current")));
}

UpdaterSettings tst_Updater::settings() const
{
    UpdaterSettings settings;
    settings.feed = m_server->url(QStringLiteral("/appcast.xml"));
    settings.publicKey = m_release.publicKey;
    settings.authorities = m_server->authorities();
    settings.root = m_root->path();
    settings.runningVersion = QStringLiteral("1.0.0");
    settings.architecture = QStringLiteral("x86_64");
    settings.timeoutMs = 20000;
    return settings;
}

UpdateFeedItem tst_Updater::publish(
    const QString &version, const QByteArray &archive, const UpdateTestKit::KeyPair &key, qint64 length)
{
    UpdateFeedItem item;
    item.version = version;
    item.architecture = QStringLiteral("x86_64");
    const QString path = QStringLiteral("/lumatrope-%1.tar.gz").arg(version);
    item.archive = m_server->url(path);
    item.length = length < 0 ? archive.size() : length;
    item.sha256 = QCryptographicHash::hash(archive, QCryptographicHash::Sha256);
    item.signature = UpdateTestKit::sign(key, UpdateFeed::statement(QStringLiteral("Lumatrope"), item));
    m_server->serve(path, { 200, archive, {} });
    return item;
}

void tst_Updater::serveFeed(const QList<UpdateFeedItem> &items)
{
    m_server->serve(QStringLiteral("/appcast.xml"), { 200, UpdateFeed::write(items), {} });
}

QString tst_Updater::runToTheEnd(Updater &updater, bool *becameReady)
{
    QSignalSpy found(&updater, &Updater::found);
    QSignalSpy notFound(&updater, &Updater::notFound);
    QSignalSpy failed(&updater, &Updater::failed);
    QSignalSpy ready(&updater, &Updater::ready);
    updater.check();
    if (!QTest::qWaitFor([&] { return found.size() + notFound.size() + failed.size() > 0; }, 20000))
        return QStringLiteral("the check never ended");
    if (!found.isEmpty()) {
        updater.download(found.first().first().value<UpdateFeedItem>());
        if (!QTest::qWaitFor([&] { return ready.size() + failed.size() > 0; }, 30000))
            return QStringLiteral("the download never ended");
    }
    if (becameReady)
        *becameReady = !ready.isEmpty();
    if (!failed.isEmpty())
        return failed.first().first().toString();
    if (!notFound.isEmpty())
        return QStringLiteral("no update");
    return {};
}

void tst_Updater::installsANewerSignedRelease()
{
    const QByteArray archive = UpdateTestKit::tarGz(UpdateTestKit::releaseMembers(QStringLiteral("1.1.0")));
    QVERIFY(!archive.isEmpty());
    // The newest signed item for this machine wins; another architecture's newer one does not count.
    UpdateFeedItem other = publish(QStringLiteral("9.0.0"), archive, m_release);
    other.architecture = QStringLiteral("aarch64");
    other.signature = UpdateTestKit::sign(m_release, UpdateFeed::statement(QStringLiteral("Lumatrope"), other));
    serveFeed({ publish(QStringLiteral("1.0.5"), archive, m_release),
        publish(QStringLiteral("1.1.0"), archive, m_release), other });

    Updater updater(settings());
    QSignalSpy progress(&updater, &Updater::progress);
    bool ready = false;
    const QString outcome = runToTheEnd(updater, &ready);
    QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
    QVERIFY(ready);
    QCOMPARE(progress.last().at(0).toLongLong(), archive.size());
    QCOMPARE(progress.last().at(1).toLongLong(), archive.size());
    // Unpacked beside the old version; nothing switched yet.
    QVERIFY(QFileInfo(m_root->path() + QStringLiteral("/versions/1.1.0/bin/lumatrope")).isExecutable());
    QCOMPARE(updater.installRoot().currentVersion(), QStringLiteral("1.0.0"));
    QVERIFY(stagingEmpty(m_root->path()));

    QCOMPARE(updater.install(QStringLiteral("1.1.0")), QString());
    QCOMPARE(QFile::symLinkTarget(m_root->path() + QStringLiteral("/current")),
        m_root->path() + QStringLiteral("/versions/1.1.0"));
    QVERIFY(QFileInfo::exists(m_root->path() + QStringLiteral("/versions/1.0.0/bin/lumatrope")));
}

void tst_Updater::refusesAndLeavesTheInstallAlone_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("tampered archive") << Fault::tampered << "SHA-256";
    QTest::newRow("wrong signature") << Fault::wrongSignature << "signature";
    QTest::newRow("unknown key") << Fault::unknownKey << "signature";
    QTest::newRow("equal version") << Fault::equalVersion << "no update";
    QTest::newRow("older version") << Fault::olderVersion << "no update";
    QTest::newRow("truncated download") << Fault::truncated << "ended after";
    QTest::newRow("overlong download") << Fault::overlong << "longer than the signed length";
    QTest::newRow("absolute member") << Fault::absoluteMember << "unsafe member name";
    QTest::newRow("parent member") << Fault::parentMember << "unsafe member name";
    QTest::newRow("link leaving the tree") << Fault::linkLeaving << "leaves the tree";
    QTest::newRow("hard link") << Fault::hardLink << "hard link";
    QTest::newRow("device") << Fault::device << "special file";
    QTest::newRow("set-user-id") << Fault::setUserId << "set-id";
    QTest::newRow("no program") << Fault::noProgram << "no executable bin/lumatrope";
    QTest::newRow("http redirect") << Fault::httpRedirect << "redirect";
    QTest::newRow("full disk") << Fault::fullDisk << "cannot write";
}

void tst_Updater::refusesAndLeavesTheInstallAlone()
{
    QFETCH(Fault, fault);
    QFETCH(QString, message);

    QList<Member> members = UpdateTestKit::releaseMembers(QStringLiteral("1.1.0"));
    switch (fault) {
    case Fault::absoluteMember:
        members.append({ QStringLiteral("/tmp/lumatrope-escape"), QStringLiteral("file"), "x", 0644, {} });
        break;
    case Fault::parentMember:
        members.append({ QStringLiteral("bin/../../escape"), QStringLiteral("file"), "x", 0644, {} });
        break;
    case Fault::linkLeaving:
        members.append(
            { QStringLiteral("share/outside"), QStringLiteral("symlink"), {}, 0777, QStringLiteral("../../..") });
        break;
    case Fault::hardLink:
        members.append(
            { QStringLiteral("bin/again"), QStringLiteral("hardlink"), {}, 0755, QStringLiteral("bin/lumatrope") });
        break;
    case Fault::device:
        members.append({ QStringLiteral("share/null"), QStringLiteral("chardev"), {}, 0666, {} });
        break;
    case Fault::setUserId:
        members[1].mode = 04755;
        break;
    case Fault::noProgram:
        members.removeAt(1);
        break;
    default:
        break;
    }
    const QByteArray archive = UpdateTestKit::tarGz(members);
    QVERIFY(!archive.isEmpty());

    const QString version = fault == Fault::equalVersion ? QStringLiteral("1.0.0")
        : fault == Fault::olderVersion                   ? QStringLiteral("0.9")
                                                         : QStringLiteral("1.1.0");
    UpdateFeedItem item = publish(version, archive, fault == Fault::unknownKey ? m_stranger : m_release);
    const QString path = item.archive.path();
    switch (fault) {
    case Fault::tampered: {
        QByteArray changed = archive;
        changed[changed.size() / 2] = char(changed.at(changed.size() / 2) ^ 0x20);
        m_server->serve(path, { 200, changed, {} });
        break;
    }
    case Fault::wrongSignature:
        item.length += 1; // the signature was made over the true length
        break;
    case Fault::truncated:
        m_server->serve(path, { 200, archive.left(archive.size() - 100), {} });
        break;
    case Fault::overlong:
        m_server->serve(path, { 200, archive + QByteArray(4096, 'x'), {} });
        break;
    case Fault::httpRedirect:
        m_server->serve(
            path, { 302, {}, "http://127.0.0.1:" + QByteArray::number(m_server->serverPort()) + path.toLatin1() });
        break;
    default:
        break;
    }
    serveFeed({ item });

    const QMap<QString, QByteArray> before = snapshot(m_root->path());
    std::unique_ptr<Updater> updater = fault == Fault::fullDisk
        ? std::make_unique<FullDiskUpdater>(settings(), archive.size() / 2)
        : std::make_unique<Updater>(settings());
    bool ready = true;
    const QString outcome = runToTheEnd(*updater, &ready);
    QVERIFY2(outcome.contains(message), qPrintable(outcome));
    QVERIFY(!ready);
    QCOMPARE(snapshot(m_root->path()), before);
    QVERIFY(stagingEmpty(m_root->path()));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/lumatrope-escape")));
}

void tst_Updater::linksAreFollowedThroughTheTree_data()
{
    QTest::addColumn<QList<Member>>("links");
    QTest::addColumn<bool>("accepted");
    const auto link = [](const char *name, const QString &target) {
        return Member { QString::fromUtf8(name), QStringLiteral("symlink"), {}, 0777, target };
    };
    // Each step looks one level inside by its text, and the chain of them climbs to the system's root.
    QString staircase;
    for (int i = 0; i < 40; ++i)
        staircase += QStringLiteral("d/");
    for (int i = 0; i < 40; ++i)
        staircase += QStringLiteral("../");
    staircase.chop(1);

    QTest::newRow("a link through a link to its own folder")
        << QList<Member> { link("d", QStringLiteral(".")), link("e", QStringLiteral("d/d/../..")) } << false;
    QTest::newRow("a staircase up to the system's root") << QList<Member> { link("d", QStringLiteral(".")),
        link("up", staircase), { QStringLiteral("lib"), QStringLiteral("dir"), {}, 0755, {} },
        link("lib/plugins", QStringLiteral("../up/usr/lib")) }
                                                         << false;
    QTest::newRow("a link through a name that becomes a link later")
        << QList<Member> { link("e", QStringLiteral("d/d/../..")), link("d", QStringLiteral(".")) } << false;
    QTest::newRow("links that stay inside")
        << QList<Member> { { QStringLiteral("lib/libx.so.1"), QStringLiteral("file"), "x", 0644, {} },
               link("lib/libx.so", QStringLiteral("libx.so.1")), link("share/lumatrope/top", QStringLiteral("../..")),
               link("d", QStringLiteral(".")), link("program", QStringLiteral("d/d/bin/../bin/lumatrope")) }
        << true;
}

void tst_Updater::linksAreFollowedThroughTheTree()
{
    QFETCH(QList<Member>, links);
    QFETCH(bool, accepted);
    const QByteArray archive = UpdateTestKit::tarGz(UpdateTestKit::releaseMembers(QStringLiteral("1.1.0")) + links);
    QVERIFY(!archive.isEmpty());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString archivePath = folder.filePath(QStringLiteral("release.tar.gz"));
    QFile file(archivePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(archive), archive.size());
    file.close();
    const QString tree = folder.filePath(QStringLiteral("tree"));
    QVERIFY(QDir().mkpath(tree));

    const QString outcome = ArchiveUnpacker::unpack(archivePath, tree);
    if (accepted) {
        QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
        QCOMPARE(QFileInfo(tree + QStringLiteral("/program")).canonicalFilePath(),
            QFileInfo(tree + QStringLiteral("/bin/lumatrope")).canonicalFilePath());
        return;
    }
    QVERIFY2(outcome.contains(QStringLiteral("leaves the tree")), qPrintable(outcome));
}

void tst_Updater::slowServersEndWithinTheDeadline_data()
{
    QTest::addColumn<bool>("download"); // else the feed
    QTest::addColumn<bool>("stalls"); // else it trickles
    QTest::addColumn<QString>("message");
    QTest::newRow("trickling feed") << false << false << "did not finish within 1 seconds";
    QTest::newRow("stalled feed") << false << true << "stopped answering for 1 seconds";
    QTest::newRow("trickling download") << true << false << "did not finish within 1 seconds";
    QTest::newRow("stalled download") << true << true << "stopped answering for 1 seconds";
}

// A server that sends one byte at a time, or nothing after its headers, ends the check or the
// download with what happened, never with "Operation canceled" and never not at all.
void tst_Updater::slowServersEndWithinTheDeadline()
{
    QFETCH(bool, download);
    QFETCH(bool, stalls);
    QFETCH(QString, message);
    const QByteArray archive = UpdateTestKit::tarGz(UpdateTestKit::releaseMembers(QStringLiteral("1.1.0")));
    const UpdateFeedItem item = publish(QStringLiteral("1.1.0"), archive, m_release);
    serveFeed({ item });
    const QString path = download ? item.archive.path() : QStringLiteral("/appcast.xml");
    const auto restore = qScopeGuard([&] { m_server->trickle(path, 0); });
    if (stalls)
        m_server->stall(path);
    else
        m_server->trickle(path, 100); // the feed or the archive would take minutes
    UpdaterSettings slow = settings();
    if (stalls) {
        slow.timeoutMs = 1000;
    } else {
        slow.checkDeadlineMs = 1000;
        slow.downloadDeadlineMs = 1000;
    }

    const QMap<QString, QByteArray> before = snapshot(m_root->path());
    Updater updater(slow);
    QSignalSpy failed(&updater, &Updater::failed);
    bool ready = true;
    const QString outcome = runToTheEnd(updater, &ready);
    QVERIFY2(outcome.contains(message), qPrintable(outcome));
    QVERIFY(!ready);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(1).value<UpdateFailure>(), UpdateFailure::timeout);
    QCOMPARE(snapshot(m_root->path()), before);
    QVERIFY(stagingEmpty(m_root->path()));
}

void tst_Updater::installRefusesADowngrade()
{
    Updater updater(settings());
    QVERIFY(QDir().mkpath(m_root->path() + QStringLiteral("/versions/0.9/bin")));
    QVERIFY(updater.install(QStringLiteral("0.9")).contains(QStringLiteral("not newer")));
    QVERIFY(updater.install(QStringLiteral("1.0.0")).contains(QStringLiteral("not newer")));
    QVERIFY(updater.install(QStringLiteral("../1.2")).contains(QStringLiteral("not")));
    QCOMPARE(updater.installRoot().currentVersion(), QStringLiteral("1.0.0"));
}

void tst_Updater::findsTheInstallRoot()
{
    const QString root = m_root->path();
    const auto found = UpdateInstallRoot::containing(root + QStringLiteral("/versions/1.0.0/bin/lumatrope"));
    QVERIFY(found);
    QCOMPARE(found->path(), root);
    // A build tree or a distribution's prefix is no self-updating install.
    QVERIFY(!UpdateInstallRoot::containing(QStringLiteral("/usr/bin/lumatrope")));
    QVERIFY(!UpdateInstallRoot::containing(root + QStringLiteral("/build/bin/lumatrope")));
}

void tst_Updater::prunesAllButOneOlderVersion_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QStringList>("kept");
    // 1.0.0 is current (made in init); 1.2.0 waits for the next start.
    const QStringList all { "0.8", "0.9", "0.9.5", "1.0.0", "1.2.0", "notes" };
    QTest::newRow("the current version started") << "1.0.0" << QStringList { "0.9.5", "1.0.0", "1.2.0", "notes" };
    QTest::newRow("an older version started") << "0.9" << all;
}

void tst_Updater::prunesAllButOneOlderVersion()
{
    QFETCH(QString, running);
    QFETCH(QStringList, kept);
    const QString versions = m_root->path() + QStringLiteral("/versions/");
    for (const char *name : { "0.8", "0.9", "0.9.5", "1.2.0", "notes" })
        QVERIFY(QDir().mkpath(versions + QString::fromLatin1(name) + QStringLiteral("/bin")));
    // An older version reached through a link is not ours to remove through it.
    QVERIFY(QDir().mkpath(m_root->path() + QStringLiteral("/elsewhere/0.1")));
    QVERIFY(QFile::link(m_root->path() + QStringLiteral("/elsewhere/0.1"), versions + QStringLiteral("0.1")));

    UpdateInstallRoot(m_root->path()).pruneOldVersions(running);
    QStringList left = QDir(versions).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    QVERIFY(left.removeOne(QStringLiteral("0.1")));
    left.sort();
    QCOMPARE(left, kept);
    QVERIFY(QFileInfo::exists(m_root->path() + QStringLiteral("/elsewhere/0.1")));
    QVERIFY(QFileInfo(m_root->path() + QStringLiteral("/current/bin/lumatrope")).isExecutable());
}

QTEST_GUILESS_MAIN(tst_Updater)
#include "tst_updater.moc"
