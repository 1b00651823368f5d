/*
 * Checks the local recognizer from its argument lists to its parsed answers, with a scripted
 * program standing in for the real one. Harness ties the pieces together: a test sets the answer
 * with behave(), calls search() or note() and waits on the request's signal, then reads what the
 * program recorded. The golden file supplies the expected arguments for both the pure command line
 * test and the real runs, so thread count and model folder must agree across them.
 */
#include "FramewrightCore/Search/SearchModelFile.h"
#include "FramewrightSearch/Errors/LocalSearchError.h"
#include "FramewrightSearch/Recognizer/LocalScreenshotRecognizer.h"
#include "FramewrightSearch/Recognizer/RecognizerCommandLine.h"
#include "FramewrightSearch/Runner/RecognitionTurns.h"
#include "FramewrightSearch/Runner/ThreadCount.h"
#include "StandInProgram.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// QSignalSpy keeps signal arguments as QVariant, and value<>() in Harness can unpack these types
// only once they are declared.
Q_DECLARE_METATYPE(RecognitionRequest::SearchResult)
Q_DECLARE_METATYPE(RecognitionRequest::NoteResult)

namespace {

// Colour changes from pixel to pixel, so the picture is not refused as having no subject the way a
// plain() one is. Red wraps at 256: column 299 gets 43.
QImage busyPicture()
{
    QImage image(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x * y) % 256));
    return image;
}

QImage plain(const QColor &colour, const QSize &size = QSize(300, 200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The golden command lines, by section name.
QHash<QString, QStringList> goldenCommandLines()
{
    QFile file(QStringLiteral(FW_SOURCE_DIR "/Tests/FramewrightSearch/data/recognizer-command-lines.txt"));
    // An unreadable file gives an empty hash, which the check for four sections in
    // commandLinesMatchTheGoldenFile() turns into a failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, QStringList> sections;
    QString section;
    // A line in square brackets opens a section and each further non-empty line is one argument,
    // so spaces within a line stay part of that argument. An argument that itself starts with [
    // and ends with ] would be taken for a heading.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            section = line.mid(1, line.size() - 2);
        else if (!line.isEmpty())
            sections[section] << line;
    }
    return sections;
}

// The paths are compared as text and need not exist. Their folder matches the one Harness passes,
// so a real run yields the same model arguments and only the picture path differs.
const RecognizerCommandLine::Files goldenFiles { QStringLiteral("/models/Qwen3VL-2B-Instruct-Q4_K_M.gguf"),
    QStringLiteral("/models/mmproj-Qwen3VL-2B-Instruct-Q8_0.gguf"), QStringLiteral("/folder/capture.png") };

// The recognizer is declared last and so destroyed first, while the turns object it was given a
// pointer to and both folders still exist.
struct Harness
{
    StandInProgram standIn;
    QTemporaryDir temporary;
    RecognitionTurns turns;
    std::unique_ptr<LocalScreenshotRecognizer> recognizer;

    explicit Harness(const QString &program = {})
    {
        RecognizerSetup setup;
        setup.program = program.isNull() ? standIn.program() : program;
        setup.runtimeFolder = standIn.folder();
        setup.temporaryFolder = temporary.path();
        setup.turns = &turns;
        // Must equal the count used for the golden lines, or the comparison of recorded arguments
        // fails.
        setup.threads = 3;
        recognizer = std::make_unique<LocalScreenshotRecognizer>(setup);
    }

    RecognitionRequest::SearchResult search(const QImage &image)
    {
        RecognitionRequest *request = recognizer->identify(image, QStringLiteral("/models"));
        // The spy is attached after the request has begun, which works because the answer arrives
        // later through the event loop, even when the picture is refused. After ten seconds
        // without a signal the caller gets a system failure.
        QSignalSpy spy(request, &RecognitionRequest::searchFinished);
        if (!spy.wait(10000))
            return SearchFailure::system(QStringLiteral("no answer"));
        return spy.first().first().value<RecognitionRequest::SearchResult>();
    }

    RecognitionRequest::NoteResult note(const QImage &image)
    {
        RecognitionRequest *request = recognizer->writeNote(image, QStringLiteral("/models"));
        QSignalSpy spy(request, &RecognitionRequest::noteFinished);
        if (!spy.wait(10000))
            return SearchFailure::system(QStringLiteral("no answer"));
        return spy.first().first().value<RecognitionRequest::NoteResult>();
    }

    // A run must delete its picture folder and hand back its turn, whether it answered or refused.
    bool leftNothing() const { return QDir(temporary.path()).isEmpty() && !turns.isTaken(); }
};

} // namespace

class LocalRecognizerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<RecognitionRequest::SearchResult>();
        qRegisterMetaType<RecognitionRequest::NoteResult>();
    }

    void commandLinesMatchTheGoldenFile()
    {
        const QHash<QString, QStringList> golden = goldenCommandLines();
        QCOMPARE(golden.size(), 4);
        QCOMPARE(RecognizerCommandLine::searchArguments(goldenFiles, RecognizerCommandLine::textPagePrompt(), 3),
            golden.value(QStringLiteral("search, text page")));
        QCOMPARE(RecognizerCommandLine::searchArguments(
                     goldenFiles, RecognizerCommandLine::picturePrompt(QStringLiteral("Red Bikes of Paris")), 3),
            golden.value(QStringLiteral("search, picture in a page")));
        // An empty argument to picturePrompt() selects the section that the real search in
        // runsGetTheirCommandLines() must match as well.
        QCOMPARE(RecognizerCommandLine::searchArguments(goldenFiles, RecognizerCommandLine::picturePrompt({}), 3),
            golden.value(QStringLiteral("search, picture")));
        QCOMPARE(RecognizerCommandLine::noteArguments(goldenFiles, 3), golden.value(QStringLiteral("note")));
        QCOMPARE(golden.value(QStringLiteral("search, picture")).size(), 26);
        QCOMPARE(golden.value(QStringLiteral("note")).size(), 28);
    }

    // One processor is left free, within the limits 1 and 8: 4 gives 3, 2 gives 1, 1 still gives
    // 1, and both 9 and 12 give 8.
    void threadCount_data()
    {
        QTest::addColumn<int>("processors");
        QTest::addColumn<int>("threads");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("two") << 2 << 1;
        QTest::newRow("four") << 4 << 3;
        QTest::newRow("nine") << 9 << 8;
        QTest::newRow("twelve") << 12 << 8;
    }
    void threadCount()
    {
        QFETCH(int, processors);
        QFETCH(int, threads);
        QCOMPARE(ThreadCount::forProcessors(processors), threads);
        QVERIFY(ThreadCount::recognitionThreads() >= 1 && ThreadCount::recognitionThreads() <= 8);
    }

    // What the program receives for a search and for a note: the golden line with this run's folders.
    void runsGetTheirCommandLines()
    {
        const QHash<QString, QStringList> golden = goldenCommandLines();
        Harness harness;
        harness.standIn.behave(QStringLiteral("answer"), QStringLiteral("{\"query\":\"striped lorikeet\"}"));
        const auto found = harness.search(busyPicture());
        QVERIFY(std::holds_alternative<ScreenshotSearchQuery>(found));
        QCOMPARE(std::get<ScreenshotSearchQuery>(found).text(), QStringLiteral("striped lorikeet"));
        QStringList arguments = harness.standIn.arguments();
        // Argument 5 is the picture's path in this run's temporary folder, so its file name is
        // checked and the golden path put in its place before the whole list is compared. The size
        // check comes first because it guards the index.
        QVERIFY(arguments.size() > 5 && arguments[5].endsWith(QLatin1String("/capture.png")));
        arguments[5] = goldenFiles.image;
        QCOMPARE(arguments, golden.value(QStringLiteral("search, picture")));
        QVERIFY(harness.leftNothing());

        // Removes the search run's record, so the arguments read next can only come from the note
        // run.
        harness.standIn.forget();
        harness.standIn.behave(QStringLiteral("answer"),
            QStringLiteral("{\"has_subject\":true,\"what\":\"invoice from a bakery\",\"detail\":\"due 3 May\"}"));
        const auto note = harness.note(busyPicture());
        QVERIFY(std::holds_alternative<std::optional<QString>>(note));
        // The two answer fields become one line: the first letter is raised and the detail follows
        // after a comma.
        QCOMPARE(
            std::get<std::optional<QString>>(note), std::optional(QStringLiteral("Invoice from a bakery, due 3 May")));
        arguments = harness.standIn.arguments();
        arguments[5] = goldenFiles.image;
        QCOMPARE(arguments, golden.value(QStringLiteral("note")));
        QVERIFY(harness.leftNothing());
    }

    // Requests that need no model end before any process, folder or turn.
    void refusalsStartNothing()
    {
        {
            // The program is set up to give a valid answer, so the refusal must come from the
            // picture alone: a failure for a search, an empty optional for a note.
            Harness harness;
            harness.standIn.behave(QStringLiteral("answer"), QStringLiteral("{\"query\":\"x y\"}"));
            QCOMPARE(std::get<SearchFailure>(harness.search(plain(Qt::darkBlue))),
                SearchFailure::of(ScreenshotSearchQuery::Invalid::noSubject));
            QCOMPARE(std::get<std::optional<QString>>(harness.note(plain(Qt::darkBlue))), std::nullopt);
            QVERIFY(!harness.standIn.wasStarted());
            QVERIFY(harness.leftNothing());
        }
        {
            // The missing program wins over a flat picture, and its message says where it belongs.
            Harness harness(QStringLiteral("/nonexistent/llama-mtmd-cli"));
            const auto failure = std::get<SearchFailure>(harness.search(plain(Qt::white)));
            QCOMPARE(failure, SearchFailure::of(LocalSearchError::missingRuntime));
            QVERIFY(failure.message(harness.standIn.folder()).contains(harness.standIn.folder()));
            QVERIFY(failure.message(harness.standIn.folder())
                        .startsWith(QLatin1String("This copy of Lumatrope is missing its image recognition engine. ")));
            // An empty picture gets no note even without the program.
            QCOMPARE(std::get<std::optional<QString>>(harness.note(plain(Qt::white))), std::nullopt);
            QCOMPARE(std::get<SearchFailure>(harness.note(busyPicture())),
                SearchFailure::of(LocalSearchError::missingRuntime));
            QVERIFY(harness.leftNothing());
        }
        {
            // A program path that is relative (as a PATH lookup would need) is never used.
            Harness harness(QStringLiteral("llama-mtmd-cli"));
            QCOMPARE(std::get<SearchFailure>(harness.search(busyPicture())),
                SearchFailure::of(LocalSearchError::missingRuntime));
        }
    }

    // The note reader gives nothing for an unusable answer; the search reader tolerates text around it.
    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("isNote");
        QTest::addColumn<QString>("expected"); // empty: no note / a refusal
        QTest::newRow("note in surrounding text")
            << "Here: {\"has_subject\":true,\"what\":\"bakery invoice\",\"detail\":\"\"}" << true << "";
        QTest::newRow("empty query") << "{\"query\":\"\"}" << false << "";
        QTest::newRow("search in surrounding text")
            << "Answer: {\"query\":\"mountain bike\"} ok" << false << "mountain bike";
    }
    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, isNote);
        QFETCH(QString, expected);
        Harness harness;
        harness.standIn.behave(QStringLiteral("answer"), answer);
        if (isNote) {
            const auto note = harness.note(busyPicture());
            // A missing note becomes an empty string here, which matches the empty expected text.
            QCOMPARE(std::get<std::optional<QString>>(note).value_or(QString()), expected);
        } else {
            const auto found = harness.search(busyPicture());
            if (expected.isEmpty())
                QCOMPARE(std::get<SearchFailure>(found), SearchFailure::of(ScreenshotSearchQuery::Invalid::query));
            else
                QCOMPARE(std::get<ScreenshotSearchQuery>(found).text(), expected);
        }
    }

    // A big screenshot reaches the program at most 1,120 pixels wide.
    void pictureIsScaledForTheModel()
    {
        Harness harness;
        harness.standIn.behave(QStringLiteral("answer"), QStringLiteral("{\"query\":\"city skyline\"}"));
        // scaled() ignores the aspect ratio by default, so the size is exactly 3024 by 1964.
        QImage big = busyPicture().scaled(3024, 1964);
        QVERIFY(std::holds_alternative<ScreenshotSearchQuery>(harness.search(big)));
        // Width drops from 3024 to 1120, a factor of about 0.3704, and 1964 times that is 727.4,
        // so the height becomes 727.
        QCOMPARE(QImage::fromData(harness.standIn.recorded(QStringLiteral("capture.png"))).size(), QSize(1120, 727));
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    LocalRecognizerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_localrecognizer.moc"
