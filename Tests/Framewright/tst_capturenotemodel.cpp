#include "Framewright/Notes/CaptureNoteBarModel.h"
#include "Framewright/Notes/CaptureNoteModel.h"
#include "NoteFakes.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Note = std::optional<QString>;

// The note model: one store half a second after the last edit, only when the cleaned note changed;
// notes stored elsewhere taken over unless the user is at work; a refused store kept for the close.
class CaptureNoteModelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FakeNoteLibrary> m_library;

    struct Made
    {
        std::unique_ptr<CaptureNoteModel> model;
        FakeNoteTimer *timer;
        LibraryItem item;
    };

    Made make(const Note &note)
    {
        const LibraryItem item = m_library->addPicture(note);
        auto *timer = new FakeNoteTimer;
        auto model = std::make_unique<CaptureNoteModel>(item.id, note, *m_library, nullptr, timer);
        return { std::move(model), timer, item };
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_library = std::make_unique<FakeNoteLibrary>(m_folder->path());
    }

    void cleanup()
    {
        m_library.reset();
        m_folder.reset();
    }

    void creationShowsTheRawNoteAndHoldsItCleaned()
    {
        Made made = make(QStringLiteral(" Lorikeets\n"));
        QCOMPARE(made.model->text(), QStringLiteral(" Lorikeets\n"));
        QCOMPARE(made.model->saved(), Note(QStringLiteral("Lorikeets")));
        Made none = make(std::nullopt);
        QCOMPARE(none.model->text(), QString());
        QCOMPARE(none.model->saved(), Note());
    }

    void aBurstOfTypingStoresOnceAfterTheLastEdit()
    {
        Made made = make(std::nullopt);
        for (const char *text : { "N", "Ne", "Nes", "Nest " })
            made.model->edit(QString::fromLatin1(text));
        QCOMPARE(made.timer->starts, 4);
        QCOMPARE(made.timer->lastDelay, std::chrono::milliseconds(500));
        QVERIFY(m_library->asked.isEmpty());
        made.timer->fire();
        QCOMPARE(m_library->asked, (QList<Note> { QStringLiteral("Nest") }));
        QCOMPARE(m_library->stored(made.item.id), Note(QStringLiteral("Nest")));
        // The same text again schedules nothing and leaves a pending save alone.
        made.model->edit(QStringLiteral("Nest!"));
        const int starts = made.timer->starts;
        made.model->edit(QStringLiteral("Nest!"));
        QCOMPARE(made.timer->starts, starts);
        QVERIFY(made.model->isSavePending());
    }

    void aNoteWaitingForItsSaveIsStoredWhenTheProgramEnds()
    {
        Made made = make(std::nullopt);
        made.model->edit(QStringLiteral("Nest "));
        QVERIFY(made.model->isSavePending());
        m_library->finishPendingWrites(QDeadlineTimer(std::chrono::seconds(5)));
        QCOMPARE(m_library->asked, (QList<Note> { QStringLiteral("Nest") }));
        QVERIFY(!made.model->isSavePending());
        // A note with nothing waiting is not stored again.
        m_library->finishPendingWrites(QDeadlineTimer(std::chrono::seconds(5)));
        QCOMPARE(m_library->asked.size(), 1);
    }

    void onlyAChangedCleanedNoteIsStored_data()
    {
        QTest::addColumn<Note>("stored");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QList<Note>>("asked");
        QTest::newRow("a letter typed and deleted") << Note() << QStringList { "a", "" } << QList<Note> {};
        QTest::newRow("blank over no note") << Note() << QStringList { "  \n " } << QList<Note> {};
        QTest::newRow("blank removes the note")
            << Note(QStringLiteral("Nest")) << QStringList { " \n" } << QList<Note> { Note() };
        QTest::newRow("a trailing space or line break")
            << Note(QStringLiteral("Nest")) << QStringList { "Nest ", "Nest \n" } << QList<Note> {};
        QTest::newRow("a change") << Note(QStringLiteral("Nest")) << QStringList { "Nest two" }
                                  << QList<Note> { QStringLiteral("Nest two") };
    }

    void onlyAChangedCleanedNoteIsStored()
    {
        QFETCH(Note, stored);
        QFETCH(QStringList, edits);
        QFETCH(QList<Note>, asked);
        Made made = make(stored);
        for (const QString &text : edits)
            made.model->edit(text);
        made.timer->fire();
        made.model->save();
        QCOMPARE(m_library->asked, asked);
    }

    void aLibraryChangeIsTakenOverUnlessTheUserIsAtWork()
    {
        Made made = make(QStringLiteral("First"));
        // Editing: the field has the keyboard.
        made.model->setEditing(true);
        m_library->storeElsewhere(QStringLiteral("Second"), made.item.id);
        QCOMPARE(made.model->text(), QStringLiteral("First"));
        // A save pending.
        made.model->setEditing(false);
        made.model->edit(QStringLiteral("First!"));
        m_library->storeElsewhere(QStringLiteral("Third"), made.item.id);
        QCOMPARE(made.model->text(), QStringLiteral("First!"));
        made.timer->stop();
        // The next change is taken over.
        made.model->edit(QStringLiteral("First"));
        made.timer->stop();
        QSignalSpy replaced(made.model.get(), &CaptureNoteModel::textReplaced);
        m_library->storeElsewhere(QStringLiteral("Fourth"), made.item.id);
        QCOMPARE(made.model->text(), QStringLiteral("Fourth"));
        QCOMPARE(made.model->saved(), Note(QStringLiteral("Fourth")));
        QCOMPARE(replaced.count(), 1);
        // A stored note equal to the cleaned text keeps the text as typed.
        made.model->edit(QStringLiteral(" Fourth \n"));
        made.timer->stop();
        m_library->storeElsewhere(QStringLiteral("Fourth"), made.item.id);
        QCOMPARE(made.model->text(), QStringLiteral(" Fourth \n"));
        // A note deleted elsewhere empties the text.
        m_library->storeElsewhere(std::nullopt, made.item.id);
        QCOMPARE(made.model->text(), QString());
        QCOMPARE(made.model->saved(), Note());
    }

    void aRefusedStoreKeepsTheTextForTheClosingSave()
    {
        Made made = make(QStringLiteral("Old"));
        m_library->refusing = true;
        made.model->edit(QStringLiteral("New"));
        made.timer->fire();
        QCOMPARE(m_library->alerts, 1);
        QCOMPARE(made.model->saved(), Note(QStringLiteral("Old")));
        // Losing the keyboard sends the refused text no second time; a library change leaves it alone.
        made.model->save();
        QCOMPARE(m_library->alerts, 1);
        m_library->storeElsewhere(QStringLiteral("Old"), made.item.id);
        QCOMPARE(made.model->text(), QStringLiteral("New"));
        // The close tries again, and now the library takes it.
        m_library->refusing = false;
        made.model->save(true);
        QCOMPARE(m_library->stored(made.item.id), Note(QStringLiteral("New")));
        QCOMPARE(made.model->saved(), Note(QStringLiteral("New")));
    }

    void theStripStartsFromTheStoredRecord()
    {
        LibraryItem item = m_library->addPicture(QStringLiteral("Stored"));
        // The caller read the record before the note was deleted elsewhere: the strip opens empty and hidden.
        m_library->storeElsewhere(std::nullopt, item.id);
        QCOMPARE(CaptureNoteBarModel::freshestNote(item, *m_library), Note());
        m_library->storeElsewhere(QStringLiteral("Newer"), item.id);
        QCOMPARE(CaptureNoteBarModel::freshestNote(item, *m_library), Note(QStringLiteral("Newer")));
        // No such record: the caller's note.
        LibraryItem gone = item;
        gone.id = QUuid::createUuid();
        gone.note = QStringLiteral("Caller's");
        QCOMPARE(CaptureNoteBarModel::freshestNote(gone, *m_library), Note(QStringLiteral("Caller's")));
    }
};

QTEST_GUILESS_MAIN(CaptureNoteModelTest)
#include "tst_capturenotemodel.moc"
