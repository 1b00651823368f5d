// The note field in a host window of the test's own, driven with xdotool: the AI button runs the
// stand-in recognition program with an installed model folder, and a library that refuses to store
// stands for a library folder that cannot be written.

#include "Framewright/NoteFakes.h"
#include "Framewright/Notes/AINoteWriter.h"
#include "Framewright/Notes/CaptureNoteField.h"
#include "Framewright/Notes/CaptureNoteModel.h"
#include "Framewright/Notes/DictationBackend.h"
#include "Framewright/Notes/NoteDictation.h"
#include "Framewright/Notes/NoteFieldButtons.h"
#include "Framewright/Notes/NoteTextView.h"
#include "Framewright/Notes/NoteWriterBackend.h"
#include "Framewright/ScreenshotSearchFixture.h"
#include "Support/ProgramDriver.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace ProgramDriver;
using Note = std::optional<QString>;

namespace {

// A window with one note field over a library item, as the library inspector shows it.
struct Host
{
    // The order of these members matters, because they are destroyed in reverse. The window goes
    // first and takes its child objects with it, while the backend, the dictation service, the
    // library and the folder that those children use still exist. Moving the window up would leave
    // the children with dangling references.
    QTemporaryDir folder;
    FakeNoteLibrary library { folder.path() };
    LibraryItem item;
    DictationService dictation;
    std::unique_ptr<SearchNoteWriterBackend> writing;
    QWidget window;
    // The window owns these four as their parent, so they are never deleted here.
    CaptureNoteModel *note = nullptr;
    NoteDictation *listener = nullptr;
    AINoteWriter *writer = nullptr;
    CaptureNoteField *field = nullptr;

    // The backend keeps a pointer and references into search, so the fixture must outlive the
    // host. The tests declare it first for that reason.
    Host(ScreenshotSearchFixture &search, const Note &stored)
    {
        item = library.addPicture(stored);
        library.pixels = ScreenshotSearchFixture::picture();
        writing = std::make_unique<SearchNoteWriterBackend>(
            search.controller.get(), [&search]() -> LocalScreenshotRecognizer & { return *search.recognizer; },
            [&search] { return search.store->directory(); });
        note = new CaptureNoteModel(item.id, stored, library, &window);
        listener = new NoteDictation(dictation, &window);
        writer = new AINoteWriter(
            *writing, [this](AINoteWriter::PixelsRead done) { library.currentPixels(item, std::move(done)); }, &window);
        auto *column = new QVBoxLayout(&window);
        field = new CaptureNoteField(
            *note, *listener, writer, QStringLiteral("Add a note…"), 8, [] { return true; }, &window);
        column->addWidget(field);
        column->addStretch();
        window.resize(420, 200);
        window.show();
    }

    // A null point stands for the middle of the widget: in one of 40 by 20 that is (19, 9). Since
    // QPoint(0, 0) is null, the top left corner itself cannot be asked for.
    bool click(QWidget *widget, QPoint at = {}) const
    {
        const QPoint point = widget->mapToGlobal(at.isNull() ? widget->rect().center() : at);
        return clickAt(point);
    }
};

} // namespace

// Each test builds its own fixture and host, so no note, alert count or recognition answer carries
// over to the next.
class AINoteWriterDesktopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theWrittenNoteJoinsAsItsOwnLine()
    {
        ScreenshotSearchFixture search;
        // Set before the click, since the click is what starts the recognition run.
        search.standIn.behave(
            QStringLiteral("answer"), QStringLiteral("{\"what\":\"Lorikeet nest\",\"detail\":\"in a gum tree\"}"));
        Host host(search, QStringLiteral("Mine"));
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QVERIFY(host.click(host.field->writeButton()));
        // The prefix proves two things at once: the user's own text is kept, and the written note
        // starts on a new line after it.
        QTRY_VERIFY_WITH_TIMEOUT(host.library.stored(host.item.id).value_or(QString()).startsWith("Mine\n"), 20000);
        // Compared without regard to case, so the test does not depend on how the writer
        // capitalises the words.
        QVERIFY(host.library.stored(host.item.id)->contains(QLatin1String("Lorikeet"), Qt::CaseInsensitive));
        QCOMPARE(host.library.asked.size(), 1);
    }

    void aStoppedRunAddsNothing()
    {
        ScreenshotSearchFixture search;
        // The delay of 2000 leaves time for the second click to land before the answer does.
        search.standIn.behave(
            QStringLiteral("slow"), QStringLiteral("{\"what\":\"Lorikeet nest\",\"detail\":\"late\"}"), 2000);
        Host host(search, QStringLiteral("Mine"));
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QVERIFY(host.click(host.field->writeButton()));
        // Without this wait the second click could come before the program runs, and the test
        // would no longer cover stopping a run in progress.
        QTRY_VERIFY_WITH_TIMEOUT(search.standIn.wasStarted(), 20000);
        // The same button stops the run while one is going on.
        QVERIFY(host.click(host.field->writeButton()));
        QTRY_COMPARE(host.writer->state(), AINoteWriter::State::idle());
        // Longer than the stand-in's answer takes: nothing joins, nothing is said.
        QVERIFY(!QTest::qWaitFor([&] { return !host.library.asked.isEmpty(); }, 3000));
        QCOMPARE(host.field->textView()->toPlainText(), QStringLiteral("Mine"));
        QCOMPARE(host.writer->state(), AINoteWriter::State::idle());
    }

    void aRefusedStoreAlertsOnceKeepsTheTextAndStoresOnClose()
    {
        ScreenshotSearchFixture search;
        Host host(search, std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        // Refused only from here on, so that the host is set up with a working library.
        host.library.refusing = true;
        QVERIFY(host.click(host.field->textView()));
        // xdotool sends keys to whatever has the focus, so typing must wait until the field has
        // it.
        QTRY_VERIFY(host.field->textView()->hasFocus());
        QVERIFY(typeText(QStringLiteral("Kept")));
        // The alert comes while the field still has the focus: typing alone leads to an attempt to
        // store.
        QTRY_COMPARE_WITH_TIMEOUT(host.library.alerts, 1, 5000);
        // Leaving the field sends the refused text no second time.
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QVERIFY(!QTest::qWaitFor([&] { return host.library.alerts > 1; }, 1000));
        // The refusal did not roll the text back, and Return added no line break to it.
        QCOMPARE(host.field->textView()->toPlainText(), QStringLiteral("Kept"));
        // Lifted before the close, because the store made on closing is the one that has to
        // succeed.
        host.library.refusing = false;
        host.window.close();
        // Checked without waiting, so the text must be stored by the time close() returns.
        QCOMPARE(host.library.stored(host.item.id), Note(QStringLiteral("Kept")));
        QCOMPARE(host.library.alerts, 1);
    }
};

// The class with Q_OBJECT sits in a .cpp file, so the moc output has to be included below, or the
// class's meta-object would be missing at link time.
QTEST_MAIN(AINoteWriterDesktopTest)
#include "tst_ainotewriter_desktop.moc"
