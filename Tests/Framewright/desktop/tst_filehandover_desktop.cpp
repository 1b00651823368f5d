// Thousands of file names handed to the program at once, none of which it can add: one alert tells
// them all, not one alert each, whether they come with the first start or with a later start; and the
// end of the session (SIGTERM) still ends the program at once, during the handling or under the alert.

#include "Support/ProgramDriver.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace ProgramDriver;

class FileHandOverTest : public QObject
{
    Q_OBJECT

private:
    static constexpr int handed = 2000;
    QProcess m_program;
    QByteArray m_output;
    QTemporaryDir m_folder;

    QStringList names() const
    {
        QStringList paths;
        for (int i = 0; i < handed; ++i)
            paths.append(m_folder.filePath(QStringLiteral("missing-%1.png").arg(i)));
        return paths;
    }
    // The failure alerts the program has logged: every alert it shows, it logs.
    int failuresTold()
    {
        m_output += m_program.readAll();
        return int(m_output.count("could not add"));
    }
    // Ends the program with SIGTERM; how long it took to leave, or -1.
    qint64 terminate()
    {
        QElapsedTimer leaving;
        leaving.start();
        ::kill(pid_t(m_program.processId()), SIGTERM);
        if (!m_program.waitForFinished(30000) || m_program.exitStatus() != QProcess::NormalExit
            || m_program.exitCode() != 0)
            return -1;
        return leaving.elapsed();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_folder.isValid()); }
    void init() { m_output.clear(); }
    void cleanup() { endProgram(m_program); }

    void oneAlertTellsEveryFailure_data()
    {
        QTest::addColumn<bool>("laterStart");
        QTest::newRow("the first start's files") << false;
        QTest::newRow("a later start's files") << true;
    }
    void oneAlertTellsEveryFailure()
    {
        QFETCH(bool, laterStart);
        QVERIFY(startProgram(m_program, laterStart ? QStringList() : names(), true));
        if (laterStart) {
            QTRY_VERIFY_WITH_TIMEOUT(fullScreenKeyIsGrabbed(), 30000);
            QProcess second;
            second.start(executable(), names());
            QVERIFY(second.waitForFinished(30000));
            QCOMPARE(second.exitCode(), 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(alerts(m_program.processId()).size() == 1, 60000);
        // No other alert follows it.
        QTest::qWait(1000);
        QCOMPARE(alerts(m_program.processId()).size(), 1);
        QCOMPARE(failuresTold(), 1);
        QVERIFY2(m_output.contains(
                     QStringLiteral("could not add these %1 files").arg(QLocale::system().toString(handed)).toUtf8()),
            m_output.right(2000).constData());
        // The end of the session does not wait for an answer.
        const qint64 left = terminate();
        QVERIFY2(left >= 0 && left < 5000, qPrintable(QString::number(left)));
    }

    void theEndComesAtOnceDuringTheHandling()
    {
        QVERIFY(startProgram(m_program, names(), true));
        // As soon as the program answers at all, which is before it has gone through the names.
        QTRY_VERIFY_WITH_TIMEOUT(fullScreenKeyIsGrabbed(), 30000);
        const qint64 left = terminate();
        QVERIFY2(left >= 0 && left < 5000, qPrintable(QString::number(left)));
        QVERIFY(failuresTold() <= 1);
    }
};

QTEST_MAIN(FileHandOverTest)
#include "tst_filehandover_desktop.moc"
