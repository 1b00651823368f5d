#include "Platform/Desktop/UserTrash.h"
#include "Support/IsolatedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

// The user's own trash as the desktop's file manager reads it: the file in files/, where it came from
// and when in info/, a name never shared, and nothing but a regular file ever taken.
class UserTrashTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_env;

    QString trash() const { return m_env->dataHome() + QLatin1String("/Trash"); }

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init() { m_env = std::make_unique<IsolatedEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void theTrashIsTheDataHomes() { QCOMPARE(UserTrash::folder(), trash()); }

    void aFileGoesWithItsNoteAndNamesAreNeverShared()
    {
        const QString folder = m_env->root() + QLatin1String("/library/Capture 1#");
        const QString file = folder + QLatin1String("/Lumatrope 2024.png");
        const QDateTime deleted(QDate(2024, 11, 5), QTime(14, 3, 9));
        for (const QByteArray &bytes : { QByteArray("first"), QByteArray("second") }) {
            QVERIFY(write(file, bytes));
            QString error;
            QVERIFY2(UserTrash::moveToTrash(file, &error, deleted), qPrintable(error));
            QVERIFY(!QFileInfo::exists(file));
        }
        QCOMPARE(contents(trash() + QLatin1String("/files/Lumatrope 2024.png")), QByteArray("first"));
        QCOMPARE(contents(trash() + QLatin1String("/files/Lumatrope 2024 2.png")), QByteArray("second"));
        const QByteArray info = contents(trash() + QLatin1String("/info/Lumatrope 2024 2.png.trashinfo"));
        QCOMPARE(info,
            QByteArray("[Trash Info]\nPath=") + QUrl::toPercentEncoding(file, "/")
                + QByteArray("\nDeletionDate=2024-11-05T14:03:09\n"));
        QVERIFY(info.contains("/Capture%201%23/Lumatrope%202024.png"));
        for (const char *part : { "/files", "/info" }) {
            struct stat mode = {};
            QCOMPARE(::stat(QFile::encodeName(trash() + QLatin1String(part)).constData(), &mode), 0);
            QCOMPARE(mode.st_mode & 0777, mode_t(0700));
        }
    }

    void onlyARegularFileIsTaken_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file of the user's") << QStringLiteral("link");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("pipe") << QStringLiteral("pipe");
        QTest::newRow("missing") << QStringLiteral("missing");
    }

    void onlyARegularFileIsTaken()
    {
        QFETCH(QString, kind);
        const QString documents = m_env->root() + QLatin1String("/Documents/taxes.pdf");
        QVERIFY(write(documents, "precious"));
        const QString path = m_env->root() + QLatin1String("/library/taxes.pdf");
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        const QByteArray name = QFile::encodeName(path);
        if (kind == u"link")
            QCOMPARE(::symlink(QFile::encodeName(documents).constData(), name.constData()), 0);
        else if (kind == u"folder")
            QVERIFY(QDir().mkdir(path));
        else if (kind == u"pipe")
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);

        QString error;
        QVERIFY(!UserTrash::moveToTrash(path, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(contents(documents), QByteArray("precious"));
        QVERIFY(QDir(trash() + QLatin1String("/files")).isEmpty());
        QVERIFY(QDir(trash() + QLatin1String("/info")).isEmpty());
        struct stat info = {};
        QCOMPARE(::lstat(name.constData(), &info) == 0, kind != u"missing");
    }
};

QTEST_GUILESS_MAIN(UserTrashTest)
#include "tst_usertrash.moc"
