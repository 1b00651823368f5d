#include "FramewrightCore/Library/LibraryLock.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"

#include "Support/ProgramDriver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace ProgramDriver;

// Many starts at once, as a file manager opening a selection or a session restoring itself makes
// them: one of them becomes the instance, every other hands its files over and leaves, however long
// the first takes to come up.
// A whole user road: it drives the optimised program too (FW_OPTIMISED_PROGRAM=1).
class RacingStartsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_scratch;
    std::vector<std::unique_ptr<QProcess>> m_starts;

    // A picture each start can be told apart by: its width.
    QString picture(int width) const
    {
        const QString path = m_scratch->path() + QStringLiteral("/shot-%1.png").arg(width);
        QImage image(width, 12, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((width * 37) % 360, 200, 220));
        return image.save(path, "PNG") ? path : QString();
    }

private Q_SLOTS:
    void init()
    {
        // Short paths: a socket's path must fit in 108 bytes.
        m_scratch
            = std::make_unique<QTemporaryDir>(qEnvironmentVariable("FW_HARNESS_DIR") + QStringLiteral("/s-XXXXXX"));
        QVERIFY(QDir(libraryRoot()).removeRecursively());
        // No first-run window and no coach tip: the windows are the ones the files open.
        QVERIFY(markSetupShown());
        QVERIFY(markCoachTipsShown());
    }

    void cleanup()
    {
        for (const std::unique_ptr<QProcess> &start : m_starts)
            endProgram(*start);
        m_starts.clear();
        QFile::remove(PreferencesStore::standardFilePath());
    }

    void startsAtOnceMakeOneInstanceThatGetsEveryFile_data()
    {
        QTest::addColumn<bool>("twoRuntimeFolders");
        QTest::newRow("one runtime folder") << false;
        // A start from another session of the same user (a terminal without XDG_RUNTIME_DIR, su, ssh)
        // cannot see the others' socket, only the library they share.
        QTest::newRow("two runtime folders") << true;
    }

    void startsAtOnceMakeOneInstanceThatGetsEveryFile()
    {
        QFETCH(bool, twoRuntimeFolders);
        const QProcessEnvironment first = QProcessEnvironment::systemEnvironment();
        QProcessEnvironment second = first;
        if (twoRuntimeFolders) {
            const QString runtime = m_scratch->path() + QStringLiteral("/run");
            QVERIFY(QDir().mkpath(runtime));
            QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            second.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        }

        // Twenty starts, every other one with a picture; both folders get starts with and without.
        const int count = 20;
        QList<int> widths;
        for (int i = 0; i < count; ++i) {
            QStringList arguments;
            if ((i / 2) % 2 == 0) {
                const int width = 20 + i;
                const QString path = picture(width);
                QVERIFY(!path.isEmpty());
                arguments.append(path);
                widths.append(width);
            }
            auto start = std::make_unique<QProcess>();
            start->setProcessEnvironment(i % 2 == 0 ? first : second);
            start->setProcessChannelMode(QProcess::MergedChannels);
            start->setProgram(executable());
            start->setArguments(arguments);
            m_starts.push_back(std::move(start));
        }
        for (const std::unique_ptr<QProcess> &start : m_starts)
            start->start();
        for (const std::unique_ptr<QProcess> &start : m_starts)
            QVERIFY(start->waitForStarted());

        // All but one leave, each having handed over: none reports a holder that does not answer.
        const auto running = [this] {
            return std::count_if(m_starts.begin(), m_starts.end(),
                [](const std::unique_ptr<QProcess> &start) { return start->state() != QProcess::NotRunning; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(running() <= 1, 120000);
        QProcess *instance = nullptr;
        for (const std::unique_ptr<QProcess> &start : m_starts) {
            if (start->state() != QProcess::NotRunning) {
                instance = start.get();
                continue;
            }
            const QByteArray said = start->readAll();
            QVERIFY2(start->exitStatus() == QProcess::NormalExit && start->exitCode() == 0, said.constData());
            QVERIFY2(!said.contains("could not start"), said.constData());
        }
        QVERIFY2(instance, "no instance stayed");
        QVERIFY(LibraryLock::heldElsewhere(libraryRoot()));

        // Every picture reached the one library, once.
        const auto storedWidths = [] {
            QList<int> stored;
            for (const LibraryItem &item : records())
                stored.append(int(item.pixelWidth.value_or(0)));
            std::sort(stored.begin(), stored.end());
            return stored;
        };
        QTRY_COMPARE_WITH_TIMEOUT(storedWidths().size(), widths.size(), 60000);
        QCOMPARE(storedWidths(), widths);
        QCOMPARE(instance->state(), QProcess::Running);
        QVERIFY(stopProgram(*instance));
    }
};

QTEST_GUILESS_MAIN(RacingStartsTest)
#include "tst_racingstarts_desktop.moc"
