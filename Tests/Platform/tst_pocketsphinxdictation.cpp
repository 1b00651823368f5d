/*
 * Runs the dictation engine on a real recording and watches its signals. The usual course is
 * start(), a wait for started(), audio through append(), then finish() or cancel(), and in the end
 * finished(). Texts gathers what is recognized in between, partial and final apart. Since signals
 * arrive while the event loop runs, the tests wait with time limits, and some go on waiting after
 * the end to show that nothing more comes.
 */
#include "Platform/Speech/PocketSphinxDictation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Real speech from Debian's pocketsphinx-testdata: "go forward ten meters", 16 kHz mono 16-bit.
const QString recording = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");

// Gives an empty array if the file cannot be read; initTestCase() has checked by then that it
// exists.
QByteArray speech()
{
    QFile file(recording);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// About as much as the microphone hands on at a time.
void appendInChunks(DictationEngine &engine, const QByteArray &samples, qsizetype chunkBytes = 2730)
{
    // 2730 bytes are 1365 samples, about 85 ms at 16 kHz. mid() stops at the end of the data, so
    // the last chunk may be shorter.
    for (qsizetype at = 0; at < samples.size(); at += chunkBytes)
        engine.append({ engine.format(), samples.mid(at, chunkBytes) });
}

QStringList words(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Sorts recognized texts by their isFinal flag. The connection captures this, so an object has to
// stay where it was made and must not be copied or moved. Create it before start() so that no text
// is missed.
struct Texts
{
    QStringList partials;
    QStringList finals;
    explicit Texts(DictationEngine &engine)
    {
        QObject::connect(&engine, &DictationEngine::textRecognized,
            [this](const QString &text, bool isFinal) { (isFinal ? finals : partials) << text; });
    }
};

} // namespace

class PocketSphinxDictationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the other tests and skips them all if it fails, so a missing
    // package shows as one clear message and not as a row of timeouts.
    void initTestCase()
    {
        QVERIFY2(QFile::exists(recording), "pocketsphinx-testdata is missing: run scripts/install-deps");
        QVERIFY2(PocketSphinxModel::installedEnglish().isComplete(), "pocketsphinx-en-us is missing");
    }

    void recordingInChunksGivesItsWords()
    {
        PocketSphinxDictation engine;
        Texts texts(engine);
        QSignalSpy started(&engine, &DictationEngine::started);
        QSignalSpy finished(&engine, &DictationEngine::finished);
        engine.start();
        QVERIFY(started.wait(30000));
        // Silence after the words lets the decoder hear the utterance end by itself.
        appendInChunks(engine, speech() + QByteArray(16000 * 2, '\0'));
        QTRY_VERIFY_WITH_TIMEOUT(!texts.finals.isEmpty(), 60000);
        QVERIFY(!texts.partials.isEmpty());
        const QStringList heard = words(texts.finals.join(QLatin1Char(' ')));
        // Each word may come in any of the final texts, as a pause can split the recording into
        // several. The opening "go" is not demanded.
        for (const char *word : { "forward", "ten", "meters" })
            QVERIFY2(heard.contains(QLatin1String(word)), qPrintable(texts.finals.join(QLatin1Char('|'))));
        engine.finish();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
    }

    void finishSettlesTheLastUtterance()
    {
        PocketSphinxDictation engine;
        Texts texts(engine);
        QSignalSpy started(&engine, &DictationEngine::started);
        QSignalSpy finished(&engine, &DictationEngine::finished);
        engine.start();
        QVERIFY(started.wait(30000));
        // No trailing silence: finish() settles what the decoder has not ended by itself. Once it has
        // caught up with the last word, the rest comes in time even on a busy machine.
        appendInChunks(engine, speech());
        // Either sign will do: a final text means the decoder has ended the utterance by itself,
        // and "meters" in a partial means it has reached the last word.
        QTRY_VERIFY_WITH_TIMEOUT(
            !texts.finals.isEmpty() || texts.partials.join(QLatin1Char(' ')).contains(QLatin1String("meters")), 60000);
        engine.finish();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, PocketSphinxDictation::finishLimitMs + 1000);
        // The utterance is settled once, either by the decoder or by finish(), so finishing must
        // not give it a second time.
        QCOMPARE(texts.finals.size(), 1);
        QVERIFY(words(texts.finals.first()).contains(QLatin1String("forward")));
        // Nothing comes after finished().
        const qsizetype partials = texts.partials.size();
        // qWait() keeps the event loop running, so a text still on its way would be delivered and
        // counted here.
        QTest::qWait(200);
        QCOMPARE(texts.partials.size(), partials);
        QCOMPARE(texts.finals.size(), 1);
    }

    void finishReturnsWithinItsLimit()
    {
        PocketSphinxDictation engine;
        Texts texts(engine);
        QSignalSpy started(&engine, &DictationEngine::started);
        QSignalSpy finished(&engine, &DictationEngine::finished);
        engine.start();
        QVERIFY(started.wait(30000));
        // Far more audio than the decoder gets through within the limit.
        const QByteArray samples = speech();
        for (int i = 0; i < 40; ++i)
            appendInChunks(engine, samples);
        // The clock starts after the audio is handed over, so only the time that finish() takes is
        // measured.
        QElapsedTimer clock;
        clock.start();
        engine.finish();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, PocketSphinxDictation::finishLimitMs + 1000);
        // Stricter than the wait above, which allows 1000 ms beyond the limit so that a late end
        // is reported as such and not as a missing signal.
        QVERIFY(clock.elapsed() <= PocketSphinxDictation::finishLimitMs + 500);
        const qsizetype textsAtFinish = texts.partials.size() + texts.finals.size();
        QTest::qWait(200);
        QCOMPARE(texts.partials.size() + texts.finals.size(), textsAtFinish);
    }

    void cancelAfterPartialsGivesNothingMore()
    {
        PocketSphinxDictation engine;
        Texts texts(engine);
        QSignalSpy started(&engine, &DictationEngine::started);
        QSignalSpy finished(&engine, &DictationEngine::finished);
        engine.start();
        QVERIFY(started.wait(30000));
        appendInChunks(engine, speech() + QByteArray(16000 * 2, '\0'));
        // A first partial shows that decoding is under way, so cancel() interrupts real work.
        QTRY_VERIFY_WITH_TIMEOUT(!texts.partials.isEmpty(), 60000);
        engine.cancel();
        // Counted before the event loop runs again: a text delivered between cancel() and
        // finished() would fail the test as well.
        const qsizetype partials = texts.partials.size();
        const qsizetype finals = texts.finals.size();
        QVERIFY(finished.wait(5000));
        QTest::qWait(200);
        QCOMPARE(texts.partials.size(), partials);
        QCOMPARE(texts.finals.size(), finals);
    }

    void cancelBeforeStartEndsAtOnce()
    {
        PocketSphinxDictation engine;
        QSignalSpy started(&engine, &DictationEngine::started);
        QSignalSpy finished(&engine, &DictationEngine::finished);
        engine.cancel();
        // QSignalSpy::wait() notices only signals emitted after it is called, so finished() has to
        // come from the event loop and not from within cancel().
        QVERIFY(finished.wait(1000));
        // A cancelled engine stays cancelled: a later start() must not bring it up.
        engine.start();
        QTest::qWait(100);
        QCOMPARE(started.size(), 0);
    }

    void cancelWhileTheModelLoadsStartsNothing()
    {
        PocketSphinxDictation engine;
        QSignalSpy started(&engine, &DictationEngine::started);
        QSignalSpy failed(&engine, &DictationEngine::failed);
        QSignalSpy finished(&engine, &DictationEngine::finished);
        engine.start();
        // No event loop runs between the two calls, so cancel() comes before started() can be
        // delivered. The wait is as long as a full model load is given elsewhere.
        engine.cancel();
        QVERIFY(finished.wait(30000));
        QCOMPARE(started.size(), 0);
        // Cancelling is no error, so finished() has to come without failed().
        QCOMPARE(failed.size(), 0);
    }

    void missingModelIsNotReady()
    {
        QTemporaryDir empty;
        PocketSphinxDictation engine(PocketSphinxModel::inFolder(empty.path()));
        QSignalSpy failed(&engine, &DictationEngine::failed);
        QSignalSpy finished(&engine, &DictationEngine::finished);
        engine.start();
        // This check also accepts a finished() emitted inside start(), which wait() would miss.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        // A failed start reports both signals, failed() with the reason and finished(), so whoever
        // waits for the end is not left hanging.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().value<DictationFailure>(), DictationFailure(DictationError::notReady));
    }

    void audioInAnotherFormatIsRefused()
    {
        PocketSphinxDictation engine;
        Texts texts(engine);
        QSignalSpy started(&engine, &DictationEngine::started);
        QSignalSpy finished(&engine, &DictationEngine::finished);
        engine.start();
        QVERIFY(started.wait(30000));
        // The same bytes labelled as 48 kHz never reach the decoder.
        engine.append({ { 48000, 1, DictationSampleType::int16 }, speech() });
        engine.finish();
        // Refused audio does not block the end: finished() still comes, with no text before it.
        QVERIFY(finished.wait(5000));
        QVERIFY(texts.partials.isEmpty());
        QVERIFY(texts.finals.isEmpty());
    }
};

QTEST_GUILESS_MAIN(PocketSphinxDictationTest)
#include "tst_pocketsphinxdictation.moc"
