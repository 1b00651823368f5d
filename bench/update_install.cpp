// An update from feed to unpacked tree: our updater's check, download, signature and digest checks
// and safe unpack of a 30 MB release over loopback HTTPS, beside the bare road a user could take by
// hand on the same archive from the same server: one fetch, `sha256sum` and `tar -x`.
// Goal: within 1.5 times the bare road.
//
// Usage: bench_update_install [folder]   (the server's keys, the archive and the trees go there)

#include "Measure.h"
#include "Platform/Updates/Updater.h"
#include "Support/UpdateTestServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 payloadBytes = 30ll << 20;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// Seconds from the check to the unpacked new version, or a negative number when it failed.
double updateOnce(const UpdaterSettings &settings)
{
    Updater updater(settings);
    bool done = false;
    bool ok = false;
    QObject::connect(&updater, &Updater::found, &updater, [&](const UpdateFeedItem &item) { updater.download(item); });
    QObject::connect(&updater, &Updater::ready, &updater, [&] { done = ok = true; });
    QObject::connect(&updater, &Updater::notFound, &updater, [&] { done = true; });
    QObject::connect(&updater, &Updater::failed, &updater, [&](const QString &message) {
        std::fprintf(stderr, "update failed: %s\n", qPrintable(message));
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    updater.check();
    if (!QTest::qWaitFor([&] { return done; }, 120000) || !ok)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

// Seconds for one plain GET of `url` into `path`, trusting the server's authority only.
double fetchOnce(const QUrl &url, const QList<QSslCertificate> &authorities, const QString &path)
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(authorities);
    request.setSslConfiguration(tls);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = network.get(request);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { file.write(reply->readAll()); });
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 120000))
        return -1;
    file.write(reply->readAll());
    file.close();
    const bool ok = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok ? double(timer.nsecsElapsed()) / 1e9 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (Measure::isMeasureRequest(argc, argv))
        return Measure::measureChild(argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench-XXXXXX") : QString());
    if (!folder.isValid())
        return 1;

    UpdateTestServer server(folder.path());
    if (!server.isReady()) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(server.failure()));
        return 1;
    }
    const UpdateTestKit::KeyPair key = UpdateTestKit::makeKeyPair(folder.path(), QStringLiteral("release"));

    // A release with 30 MB of incompressible data beside its program, so that the archive is as
    // large as what it unpacks.
    QList<UpdateTestKit::Member> members = UpdateTestKit::releaseMembers(QStringLiteral("1.1.0"));
    QByteArray payload(payloadBytes, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(payload.data()), payload.size() / 4);
    members.append({ QStringLiteral("share/lumatrope/payload.bin"), QStringLiteral("file"), payload, 0644, {} });
    const QByteArray archive = UpdateTestKit::tarGz(members);
    payload.clear();
    if (archive.isEmpty())
        return 1;

    const UpdateFeedItem item = UpdateTestKit::publishRelease(server, key, QStringLiteral("1.1.0"), archive);

    constexpr int rounds = 3;
    std::vector<double> ours;
    for (int round = 0; round < rounds; ++round) {
        const QString root = folder.filePath(QStringLiteral("root-%1").arg(round));
        if (!UpdateTestKit::makeInstallRoot(root))
            return 1;
        UpdaterSettings settings;
        settings.feed = server.url(QStringLiteral("/appcast.xml"));
        settings.publicKey = key.publicKey;
        settings.authorities = server.authorities();
        settings.root = root;
        settings.runningVersion = QStringLiteral("1.0.0");
        settings.architecture = QStringLiteral("x86_64");
        settings.timeoutMs = 120000;
        const double seconds = updateOnce(settings);
        if (seconds < 0)
            return 1;
        ours.push_back(seconds);
        QDir(root).removeRecursively();
    }

    const QString downloaded = folder.filePath(QStringLiteral("bare.tar.gz"));
    std::vector<double> fetch, digest, unpack;
    for (int round = 0; round < rounds; ++round) {
        const double fetched = fetchOnce(item.archive, server.authorities(), downloaded);
        if (fetched < 0)
            return 1;
        fetch.push_back(fetched);
        const Measure::Run sum = Measure::run(app.applicationFilePath(), { QStringLiteral("sha256sum"), downloaded });
        const QString tree = folder.filePath(QStringLiteral("bare-%1").arg(round));
        QDir().mkpath(tree);
        const Measure::Run tar = Measure::run(app.applicationFilePath(),
            { QStringLiteral("tar"), QStringLiteral("-xzf"), downloaded, QStringLiteral("-C"), tree });
        if (!sum.ok || !tar.ok)
            return 1;
        digest.push_back(sum.wallSeconds);
        unpack.push_back(tar.wallSeconds);
        QDir(tree).removeRecursively();
    }

    const double bare = median(fetch) + median(digest) + median(unpack);
    const double ratio = median(ours) / bare;
    std::printf("Update of a %.1f MB archive (%lld MB unpacked) over loopback HTTPS, median of %d\n",
        archive.size() / 1048576.0, payloadBytes >> 20, rounds);
    std::printf("  ours: check, download, signature and digest, safe unpack   %.3f s\n", median(ours));
    std::printf("  bare: fetch %.3f s + sha256sum %.3f s + tar -x %.3f s   = %.3f s\n", median(fetch), median(digest),
        median(unpack), bare);
    std::printf("  ratio %.2f (target at most 1.5): %s\n", ratio, ratio <= 1.5 ? "met" : "NOT met");
    std::printf("  (the bare road omits the feed and the signature check; the server runs in this process for both)\n");
    return 0;
}
