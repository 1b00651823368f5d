#include "Framewright/App/ProgramArguments.h"
#include "Support/IsolatedEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QTest>

// The command line: what each argument asks for, and the real program's answer to --help, --version and
// a mistyped option, given before it needs a display or claims its one instance.
class ProgramArgumentsTest : public QObject
{
    Q_OBJECT

private:
    static QString program() { return QStringLiteral(FW_BINARY_DIR "/bin/lumatrope"); }

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("request");
        QTest::addColumn<QStringList>("files");

        const int run = int(ProgramArguments::Request::run);
        const int help = int(ProgramArguments::Request::help);
        const int version = int(ProgramArguments::Request::version);
        const int mistake = int(ProgramArguments::Request::mistake);
        QTest::newRow("nothing") << QStringList {} << run << QStringList {};
        QTest::newRow("files") << QStringList { "a.png", "/b c.mp4" } << run << QStringList { "a.png", "/b c.mp4" };
        QTest::newRow("--help") << QStringList { "--help" } << help << QStringList {};
        QTest::newRow("-h") << QStringList { "-h" } << help << QStringList {};
        QTest::newRow("--version") << QStringList { "--version" } << version << QStringList {};
        QTest::newRow("help with files opens nothing") << QStringList { "a.png", "--help" } << help << QStringList {};
        QTest::newRow("the first question wins") << QStringList { "--version", "--help" } << version << QStringList {};
        QTest::newRow("unknown long option") << QStringList { "--frobnicate" } << mistake << QStringList {};
        QTest::newRow("unknown short option") << QStringList { "-x", "a.png" } << mistake << QStringList {};
        QTest::newRow("a mistake wins over help") << QStringList { "--help", "--nope" } << mistake << QStringList {};
        QTest::newRow("Qt's options and their values")
            << QStringList { "-platform", "xcb", "--style=Fusion", "-display", ":3", "-reverse", "a.png" } << run
            << QStringList { "a.png" };
        QTest::newRow("after -- every argument is a file")
            << QStringList { "--", "--help", "-x.png" } << run << QStringList { "--help", "-x.png" };
        QTest::newRow("a lone dash is a file") << QStringList { "-" } << run << QStringList { "-" };
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, request);
        QFETCH(QStringList, files);
        const ProgramArguments::Parsed parsed = ProgramArguments::parse(arguments);
        QCOMPARE(int(parsed.request), request);
        QCOMPARE(parsed.files, files);
        QCOMPARE(parsed.mistake.isEmpty(), request != int(ProgramArguments::Request::mistake));
    }

    void mistakeNamesTheOption()
    {
        const QString text = ProgramArguments::mistake(ProgramArguments::parse({ QStringLiteral("--frobnicate") }));
        QVERIFY2(text.startsWith(QLatin1String("lumatrope: unknown option '--frobnicate'\n")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("lumatrope --help")));
    }

    void theProgramAnswers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        QTest::newRow("--help") << QStringList { "--help" } << 0 << ProgramArguments::help() << QString();
        QTest::newRow("--version") << QStringList { "--version" } << 0
                                   << QStringLiteral("Lumatrope " FW_PROGRAM_VERSION "\n") << QString();
        QTest::newRow("unknown option") << QStringList { "--frobnicate" } << ProgramArguments::mistakeExitCode
                                        << QString()
                                        << ProgramArguments::mistake(
                                               ProgramArguments::parse({ QStringLiteral("--frobnicate") }));
    }

    // The real program, with no display at all: had it gone on to start, it would have said that it
    // needs one and left with 1, and it would have claimed its instance in the runtime folder.
    void theProgramAnswers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);

        IsolatedEnvironment isolated;
        const QString runtime = isolated.root() + QStringLiteral("/runtime");
        QVERIFY(QDir().mkpath(runtime));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program(), arguments);
        QVERIFY2(process.waitForFinished(30000), qPrintable(process.errorString()));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), err);
        QCOMPARE(QString::fromLocal8Bit(process.readAllStandardOutput()), out);
        QCOMPARE(process.exitCode(), exitCode);
        QCOMPARE(QDir(runtime).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList {});
    }
};

QTEST_GUILESS_MAIN(ProgramArgumentsTest)
#include "tst_programarguments.moc"
