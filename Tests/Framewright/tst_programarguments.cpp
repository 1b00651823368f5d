#include "Framewright/App/ProgramArguments.h"
#include "Support/IsolatedEnvironment.h"

#include <QDir>
#include <QFile>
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
        QTest::addColumn<bool>("atLogin");

        const int run = int(ProgramArguments::Request::run);
        const int help = int(ProgramArguments::Request::help);
        const int version = int(ProgramArguments::Request::version);
        const int mistake = int(ProgramArguments::Request::mistake);
        QTest::newRow("nothing") << QStringList {} << run << QStringList {} << false;
        QTest::newRow("files") << QStringList { "a.png", "/b c.mp4" } << run << QStringList { "a.png", "/b c.mp4" }
                               << false;
        QTest::newRow("--help") << QStringList { "--help" } << help << QStringList {} << false;
        QTest::newRow("-h") << QStringList { "-h" } << help << QStringList {} << false;
        QTest::newRow("--version") << QStringList { "--version" } << version << QStringList {} << false;
        QTest::newRow("help with files opens nothing")
            << QStringList { "a.png", "--help" } << help << QStringList {} << false;
        QTest::newRow("the first question wins")
            << QStringList { "--version", "--help" } << version << QStringList {} << false;
        QTest::newRow("unknown long option") << QStringList { "--frobnicate" } << mistake << QStringList {} << false;
        QTest::newRow("unknown short option") << QStringList { "-x", "a.png" } << mistake << QStringList {} << false;
        QTest::newRow("a mistake wins over help")
            << QStringList { "--help", "--nope" } << mistake << QStringList {} << false;
        QTest::newRow("Qt's options and their values")
            << QStringList { "-platform", "xcb", "--style=Fusion", "-display", ":3", "-reverse", "a.png" } << run
            << QStringList { "a.png" } << false;
        QTest::newRow("after -- every argument is a file")
            << QStringList { "--", "--help", "-x.png" } << run << QStringList { "--help", "-x.png" } << false;
        QTest::newRow("a lone dash is a file") << QStringList { "-" } << run << QStringList { "-" } << false;
        QTest::newRow("the login item's flag") << QStringList { "--at-login" } << run << QStringList {} << true;
        QTest::newRow("the login item's flag with a file")
            << QStringList { "a.png", "--at-login" } << run << QStringList { "a.png" } << true;
        QTest::newRow("after -- the flag is a file")
            << QStringList { "--", "--at-login" } << run << QStringList { "--at-login" } << false;
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, request);
        QFETCH(QStringList, files);
        QFETCH(bool, atLogin);
        const ProgramArguments::Parsed parsed = ProgramArguments::parse(arguments);
        QCOMPARE(int(parsed.request), request);
        QCOMPARE(parsed.files, files);
        QCOMPARE(parsed.atLogin, atLogin);
        QCOMPARE(parsed.mistake.isEmpty(), request != int(ProgramArguments::Request::mistake));
    }

    // The action options: each names one action, and --help lists every one.
    void actions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("request");
        QTest::addColumn<int>("action"); // -1: none
        QTest::addColumn<QStringList>("files");

        const int run = int(ProgramArguments::Request::run);
        const int mistake = int(ProgramArguments::Request::mistake);
        const auto raw = [](CaptureAction action) { return CaptureActions::rawValue(action); };
        QTest::newRow("--capture-area") << QStringList { "--capture-area" } << run << raw(CaptureAction::area)
                                        << QStringList {};
        QTest::newRow("--capture-screen")
            << QStringList { "--capture-screen" } << run << raw(CaptureAction::fullscreen) << QStringList {};
        QTest::newRow("--capture-text") << QStringList { "--capture-text" } << run << raw(CaptureAction::ocr)
                                        << QStringList {};
        QTest::newRow("--record") << QStringList { "--record" } << run << raw(CaptureAction::recording)
                                  << QStringList {};
        QTest::newRow("--all-in-one") << QStringList { "--all-in-one" } << run << raw(CaptureAction::allInOne)
                                      << QStringList {};
        QTest::newRow("an action with files") << QStringList { "a.png", "--capture-window" } << run
                                              << raw(CaptureAction::window) << QStringList { "a.png" };
        QTest::newRow("the same action twice")
            << QStringList { "--record", "--record" } << run << raw(CaptureAction::recording) << QStringList {};
        QTest::newRow("two actions") << QStringList { "--capture-area", "--record" } << mistake << -1 << QStringList {};
        QTest::newRow("help wins over an action") << QStringList { "--capture-area", "--help" }
                                                  << int(ProgramArguments::Request::help) << -1 << QStringList {};
        QTest::newRow("an action with one dash is Qt's or a mistake")
            << QStringList { "-record" } << mistake << -1 << QStringList {};
        QTest::newRow("after -- an action is a file")
            << QStringList { "--", "--record" } << run << -1 << QStringList { "--record" };
    }

    void actions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, request);
        QFETCH(int, action);
        QFETCH(QStringList, files);
        const ProgramArguments::Parsed parsed = ProgramArguments::parse(arguments);
        QCOMPARE(int(parsed.request), request);
        QCOMPARE(parsed.action ? CaptureActions::rawValue(*parsed.action) : -1, action);
        QCOMPARE(parsed.files, files);
    }

    void helpListsEveryAction()
    {
        const QString help = ProgramArguments::help();
        for (const ProgramArguments::CommandAction &command : ProgramArguments::commandActions()) {
            const QString line = QStringLiteral("      --%1").arg(command.option);
            QVERIFY2(help.contains(line), qPrintable(command.option));
            QCOMPARE(ProgramArguments::actionOfOption(command.option), command.action);
            QCOMPARE(ProgramArguments::optionOfAction(command.action), command.option);
        }
        // Every line fits a terminal of 80 columns.
        for (const QString &line : help.split(u'\n'))
            QVERIFY2(line.size() <= 80, qPrintable(line));
    }

    // The desktop entry's actions (the launcher's menu) run the command-line actions by their titles, and
    // the man page names every action option.
    void desktopEntryAndManPageNameTheActions()
    {
        QFile entry(QStringLiteral(FW_BINARY_DIR "/share/applications/lumatrope.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
        QStringList listed;
        QStringList grouped;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(QLatin1String("Actions=")))
                listed = lines.at(i).mid(8).split(u';', Qt::SkipEmptyParts);
            if (!lines.at(i).startsWith(QLatin1String("[Desktop Action ")))
                continue;
            const QString id = lines.at(i).mid(16).chopped(1);
            grouped.append(id);
            const std::optional<CaptureAction> action = ProgramArguments::actionOfOption(id);
            QVERIFY2(action, qPrintable(id));
            QVERIFY(lines.contains(QStringLiteral("Name=%1").arg(CaptureActions::title(*action))));
            QCOMPARE(lines.value(i + 2), QStringLiteral("Exec=lumatrope --%1").arg(id));
        }
        QCOMPARE(grouped, listed);
        QCOMPARE(listed, (QStringList { "capture-area", "capture-screen", "capture-text", "record", "all-in-one" }));

        QFile manual(QStringLiteral(FW_SOURCE_DIR "/packaging/lumatrope.1.in"));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(manual.readAll());
        for (const ProgramArguments::CommandAction &command : ProgramArguments::commandActions()) {
            const QString option = QStringLiteral("--") + command.option;
            QVERIFY2(page.contains(QStringLiteral(".B ") + QString(option).replace(u'-', QLatin1String("\\-"))),
                qPrintable(option));
        }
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
