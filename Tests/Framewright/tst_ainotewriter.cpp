/*
 * Exercises AINoteWriter against a fake backend whose answers the test gives by hand, so each
 * state between two steps can be checked. A run reads the picture, asks the backend for a
 * preparation, then for the writing, and hands the text to the callback set with setOnWritten. The
 * fake keeps what was asked in lists, which prepared() and written() answer by index. A writing
 * exists only after its preparation was answered with true, so the calls must follow that order.
 * init() rebuilds the shared members for each test, so indexes start again at 0.
 */
#include "Framewright/Notes/AINoteWriter.h"
#include "NoteFakes.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using State = AINoteWriter::State;
using namespace std::chrono_literals;

// The AI note writer with the model's preparation and the recogniser answered by hand: one run at a
// time, a stopped run silent even when its answer comes late, messages that stay a while.
class AINoteWriterTest : public QObject
{
    Q_OBJECT

    FakeWriterBackend m_backend;
    // Without a value this stands for a picture that could not be read, which ends the run with a
    // message.
    std::optional<QImage> m_picture;
    // A picture read from its file comes later: the reads wait here while held.
    bool m_holdPictures = false;
    // Reads are held in the order they were asked; takeFirst() answers the oldest and removes it,
    // so the size counts only unanswered reads.
    QList<AINoteWriter::PixelsRead> m_heldPictures;
    // Declared after the backend and the held reads, so it is destroyed before them.
    std::unique_ptr<AINoteWriter> m_writer;
    QStringList m_written;
    // What the written callback returns: false means the text changed nothing in the note, which
    // the writer reports as a message.
    bool m_changes = true;

    static QImage picture()
    {
        QImage image(32, 32, QImage::Format_RGB32);
        // A QImage made from a size and format has uninitialised pixels, so it is filled to give
        // every run the same picture.
        image.fill(Qt::darkYellow);
        return image;
    }

    // Replaces the writer, so a test can ask for a shorter message time than the default that
    // init() uses.
    void make(std::chrono::milliseconds messageTime = AINoteWriter::messageDuration)
    {
        m_writer = std::make_unique<AINoteWriter>(
            m_backend,
            [this](AINoteWriter::PixelsRead done) {
                // Unless held, the read is answered inside start() itself, so a test sees the
                // state after the read as soon as start() returns.
                if (m_holdPictures)
                    m_heldPictures.append(std::move(done));
                else
                    done(m_picture);
            },
            nullptr, messageTime);
        // The callback belongs to one writer, so it is set again on each new one.
        m_writer->setOnWritten([this](const QString &text) {
            m_written << text;
            return m_changes;
        });
    }

    // The index counts the preparations asked since init(), including those of runs that were
    // stopped or declined.
    void prepared(int index, const NoteWriterBackend::Readiness &readiness)
    {
        m_backend.preparations.at(index).done(readiness);
    }

    // Counts writings, not runs: a declined or failed preparation adds none, so this index can
    // fall behind the one for prepared().
    void written(int index, const NoteWriterBackend::Written &result) { m_backend.writings.at(index)->done(result); }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no answer or
    // written text carries over.
    void init()
    {
        m_backend = FakeWriterBackend();
        m_picture = picture();
        m_holdPictures = false;
        m_heldPictures.clear();
        m_written.clear();
        m_changes = true;
        make();
    }

    void aRunPreparesWritesAndHandsTheTextOn()
    {
        QSignalSpy starting(m_writer.get(), &AINoteWriter::runStarting);
        m_writer->start();
        QCOMPARE(m_writer->state(), State::preparing());
        QCOMPARE(starting.count(), 1);
        // The request carries the writer's id, the same id that a stop later passes on to cancel
        // the work.
        QCOMPARE(m_backend.preparations.at(0).owner, m_writer->id());
        // A second start during the run does nothing.
        m_writer->start();
        QCOMPARE(m_backend.preparations.size(), 1);
        prepared(0, true);
        QCOMPARE(m_writer->state(), State::writing());
        written(0, std::optional<QString>(QStringLiteral("Invoice from the printer")));
        QCOMPARE(m_written, QStringList { QStringLiteral("Invoice from the printer") });
        QCOMPARE(m_writer->state(), State::idle());
    }

    // An empty message column means the run ends idle without saying anything, as after a cancel.
    void whatARunSays_data()
    {
        QTest::addColumn<bool>("changes");
        QTest::addColumn<NoteWriterBackend::Written>("result");
        QTest::addColumn<QString>("message");
        // An optional without a value is a successful answer with no text, which is told apart
        // from a failure.
        QTest::newRow("nothing to note") << true << NoteWriterBackend::Written(std::optional<QString>())
                                         << QStringLiteral("Nothing to note in this picture.");
        QTest::newRow("the note already says it")
            << false << NoteWriterBackend::Written(std::optional<QString>(QStringLiteral("Same")))
            << QStringLiteral("The note already says this.");
        QTest::newRow("a time-out") << true << NoteWriterBackend::Written(SearchFailure::of(LocalSearchError::timeout))
                                    << QStringLiteral("That took too long on this computer, so no note was added.");
        QTest::newRow("busy") << true << NoteWriterBackend::Written(SearchFailure::of(LocalSearchError::busy))
                              << QStringLiteral("Lumatrope couldn't write a note about this picture. Try again.");
        QTest::newRow("a system error") << true
                                        << NoteWriterBackend::Written(
                                               SearchFailure::system(QStringLiteral("disk full")))
                                        << QStringLiteral(
                                               "Lumatrope couldn't write a note about this picture. Try again.");
        // The expected text comes from LocalSearchErrors instead of being spelled out, so
        // rewording it there does not break this row.
        QTest::newRow("a missing program")
            << true << NoteWriterBackend::Written(SearchFailure::of(LocalSearchError::missingRuntime))
            << LocalSearchErrors::message(LocalSearchError::missingRuntime, QStringLiteral("/opt/runtime"));
        QTest::newRow("a cancel") << true << NoteWriterBackend::Written(SearchFailure::cancelled()) << QString();
    }

    void whatARunSays()
    {
        QFETCH(bool, changes);
        QFETCH(NoteWriterBackend::Written, result);
        QFETCH(QString, message);
        m_changes = changes;
        m_writer->start();
        prepared(0, true);
        written(0, result);
        QCOMPARE(m_writer->state(), message.isEmpty() ? State::idle() : State::said(message));
    }

    // While the picture is read nothing has begun: a second start asks no second read, a stop drops
    // the picture when it comes, and the run begins only once it is there.
    void aRunBeginsOnceItsPictureIsRead()
    {
        m_holdPictures = true;
        QSignalSpy starting(m_writer.get(), &AINoteWriter::runStarting);
        m_writer->start();
        m_writer->start();
        QCOMPARE(m_heldPictures.size(), 1);
        QCOMPARE(m_writer->state(), State::idle());
        // The state is still idle here, yet toggle() must count the pending read as a run and stop
        // it instead of starting another.
        m_writer->toggle();
        m_heldPictures.takeFirst()(picture());
        QCOMPARE(starting.count(), 0);
        QVERIFY(m_backend.preparations.isEmpty());

        m_writer->start();
        QCOMPARE(m_heldPictures.size(), 1);
        m_heldPictures.takeFirst()(picture());
        QCOMPARE(starting.count(), 1);
        QCOMPARE(m_writer->state(), State::preparing());
        QCOMPARE(m_backend.preparations.size(), 1);
    }

    void withoutAPictureOrAReadyModel()
    {
        // The run now ends at the read, before runStarting is emitted and before the backend is
        // asked.
        m_picture.reset();
        QSignalSpy starting(m_writer.get(), &AINoteWriter::runStarting);
        m_writer->start();
        QCOMPARE(m_writer->state(), State::said(QStringLiteral("This screenshot could not be opened.")));
        QCOMPARE(starting.count(), 0);
        QVERIFY(m_backend.preparations.isEmpty());
        // A declined offer ends silently; a failed download says why.
        m_picture = picture();
        // The message from the run before is still showing; it does not keep a new run from
        // starting.
        m_writer->start();
        prepared(0, false);
        QCOMPARE(m_writer->state(), State::idle());
        m_writer->start();
        // Index 1, because the run without a picture asked for no preparation and the declined run
        // was 0.
        prepared(1, SearchFailure::of(LocalSearchError::download));
        QCOMPARE(
            m_writer->state(), State::said(LocalSearchErrors::message(LocalSearchError::download, "/opt/runtime")));
        QVERIFY(m_backend.writings.isEmpty());
    }

    void aStoppedRunStaysSilentWhenItsAnswerComesLate()
    {
        m_writer->start();
        prepared(0, true);
        // Toggling during the writing must both stop that writing and cancel the search under the
        // writer's id.
        m_writer->toggle();
        QCOMPARE(m_writer->state(), State::idle());
        QVERIFY(m_backend.writings.at(0)->stopped);
        QCOMPARE(m_backend.cancelled, QList<QUuid> { m_writer->id() });
        // A new run starts before the old one's answer arrives.
        m_writer->start();
        QCOMPARE(m_writer->state(), State::preparing());
        // Writing 0 belongs to the stopped run while the second run is preparing. The answer must
        // be matched to its own run; otherwise "Late" would be handed on and the new run ended.
        written(0, std::optional<QString>(QStringLiteral("Late")));
        QVERIFY(m_written.isEmpty());
        QCOMPARE(m_writer->state(), State::preparing());
        prepared(1, true);
        QCOMPARE(m_writer->state(), State::writing());
        // Stopped while preparing: the preparation's late answer is dropped too.
        m_writer->stop();
        m_writer->start();
        m_writer->stop();
        // Preparation 2 is the one just stopped. A download failure would normally leave a
        // message, so an idle state shows that the answer was dropped.
        prepared(2, SearchFailure::of(LocalSearchError::download));
        QCOMPARE(m_writer->state(), State::idle());
        // Stopping an idle writer asks nothing of the search.
        const qsizetype cancels = m_backend.cancelled.size();
        m_writer->stop();
        QCOMPARE(m_backend.cancelled.size(), cancels);
    }

    void aMessageGoesAfterItsTimeUnlessAnotherStateCame()
    {
        // Replaces the writer from init() with one whose messages last 50 ms, so the test need not
        // wait out the default time.
        make(50ms);
        m_picture.reset();
        m_writer->start();
        QVERIFY(m_writer->state().kind() == State::Kind::said);
        // Turns the event loop so the message's timer can fire; 2000 ms is only the upper limit.
        QTRY_COMPARE_WITH_TIMEOUT(m_writer->state(), State::idle(), 2000);
        m_writer->start();
        m_picture = picture();
        // Starts a run while the second message's 50 ms timer is still pending.
        m_writer->start();
        QCOMPARE(m_writer->state(), State::preparing());
        QTest::qWait(150); // longer than the message's time: the message's timer must find another state
        QCOMPARE(m_writer->state(), State::preparing());
    }
};

// The .moc file is included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(AINoteWriterTest)
#include "tst_ainotewriter.moc"
