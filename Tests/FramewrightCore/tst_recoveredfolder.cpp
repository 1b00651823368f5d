/*
 * Checks the listing of recovered captures and the sentence that explains them. The listing test
 * builds a real folder tree in a temporary directory, gives its files set modification times and
 * adds links that point outside, then compares the complete ordered list of paths. The notice is
 * checked by its beginning and by a phrase, so the rest of its wording may change.
 */
#include "FramewrightCore/Library/RecoveredFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// What the library window's Recovered collection lists and says.
class RecoveredFolderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every file kept there, in the folders the sweep made too, newest first; a link leads nowhere.
    void filesNewestFirstWithoutLinks()
    {
        QTemporaryDir root;
        const QString folder = RecoveredFolder::path(root.path());
        QCOMPARE(folder, root.path() + QStringLiteral("/Recovered"));
        // The folder does not exist yet, and that must give an empty list.
        QVERIFY(RecoveredFolder::files(folder).isEmpty());
        const QDateTime now = QDateTime::currentDateTime();
        // Ages are in seconds before now, and the entries are out of order on purpose, so creation
        // order cannot pass for newest first.
        const QList<std::pair<QString, int>> kept { { QStringLiteral("A1/old.png"), -300 },
            { QStringLiteral("new.png"), -10 }, { QStringLiteral("B2/take.mp4"), -100 } };
        for (const auto &[name, age] : kept) {
            const QString path = folder + QLatin1Char('/') + name;
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            // The byte has to reach the file before its time is set; a buffered write made later,
            // on closing, would replace the time with the current one.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1 && file.flush());
            QVERIFY(file.setFileTime(now.addSecs(age), QFileDevice::FileModificationTime));
        }
        QTemporaryDir elsewhere;
        QFile outside(elsewhere.filePath(QStringLiteral("secret.png")));
        QVERIFY(outside.open(QIODevice::WriteOnly) && outside.write("x") == 1);
        // Following this link would add linked/secret.png to the list; the next one tries the same
        // with a link to a single file.
        QVERIFY(QFile::link(elsewhere.path(), folder + QStringLiteral("/linked")));
        QVERIFY(QFile::link(outside.fileName(), folder + QStringLiteral("/linked.png")));
        QCOMPARE(RecoveredFolder::files(folder),
            (QStringList { folder + QStringLiteral("/new.png"), folder + QStringLiteral("/B2/take.mp4"),
                folder + QStringLiteral("/A1/old.png") }));
    }

    void noticeSaysHowManyAndWhy()
    {
        // Noun and verb both change with the count: "capture is" for 1, "captures are" for 4.
        QVERIFY(RecoveredFolder::notice(1).startsWith(QStringLiteral("1 capture is kept here because")));
        QVERIFY(RecoveredFolder::notice(4).startsWith(QStringLiteral("4 captures are kept here because")));
        QVERIFY(RecoveredFolder::notice(4).contains(QStringLiteral("ended while it was storing them")));
    }
};

QTEST_GUILESS_MAIN(RecoveredFolderTest)
#include "tst_recoveredfolder.moc"
