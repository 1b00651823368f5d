/*
 * Drives a real image editor window through Qt Test and checks what leaves it: saved edits, the
 * close prompt, recognition requests, searches and exported files. EditorFixture opens the window
 * on a 400 × 300 picture with hooks that record their calls, so a test acts on the window or its
 * canvas and then reads the records. FakeSearch stands in for the search controller and keeps a
 * search running until it is cancelled or finished. Saves and recognition results arrive through
 * the event loop, so the tests wait for them with the QTRY macros. The later tests need no window
 * of their own: a _data slot fills a table, and the slot named without that suffix runs once per
 * row.
 */
#include "Framewright/Editor/EditorCanvasView.h"
#include "Framewright/Editor/EditorCropView.h"
#include "Framewright/Editor/EditorDocumentView.h"
#include "Framewright/Editor/EditorDragFolder.h"
#include "Framewright/Editor/EditorMenuValidation.h"
#include "Framewright/Editor/EditorTextInspector.h"
#include "Framewright/Editor/EditorWindow.h"
#include "Framewright/Editor/EditorWindowLayout.h"
#include "Framewright/Editor/ImageSavePanel.h"
#include "Framewright/Search/SearchGlow.h"
#include "Framewright/Services/ScreenshotSearchController.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Text/RecognizedTextLines.h"
#include "Support/IsolatedEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include <utime.h>

namespace {

// Red changes from column to column and green from row to row, so an edit or a crop shows in the
// pixels. Pixel (100, 60) has red 300 % 256 = 44 and green 300 % 256 = 44. The same size gives the
// same image on each call, which lets a test build the untouched picture again to compare with.
QImage picture(int width, int height)
{
    // QImage leaves new pixels uninitialised, so the loops have to write the whole image.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 3) % 256, (y * 5) % 256, 128));
    }
    return image;
}

// Each call makes a new random ID, so two editors in one test are never taken for the same
// capture.
LibraryItem anItem()
{
    LibraryItem item;
    item.id = QUuid::createUuid();
    item.createdAt = QDateTime::currentDateTime();
    item.source = LibraryCaptureSource::area;
    return item;
}

// The program's web search as the editor sees it: one search at a time, for the capture it names;
// the test ends it and gives it an outcome.
class FakeSearch : public ScreenshotSearchController
{
public:
    // Holds a value exactly while a search runs. A search has to name its source, since an empty
    // ID stored here would look idle.
    std::optional<QUuid> running;
    // Stays until another outcome replaces it. A cancelled search brings none, so the earlier one
    // can still be asked for.
    std::optional<Outcome> last;
    // Records each request to stop a named search, even if that search is not running. The
    // cancel() without an ID is not recorded.
    QList<QUuid> cancelled;
    // A QPointer turns null when the widget is destroyed, so a closed window leaves no dangling
    // pointer here.
    QPointer<QWidget> presenting;

    // Refuses a second search while one runs and changes nothing then. The image and the finish
    // callback are ignored; listeners learn of the end through the signals that finish() emits.
    bool search(const QImage &, QWidget *window, const std::optional<QUuid> &sourceID, std::function<void()>) override
    {
        if (running)
            return false;
        running = sourceID;
        presenting = window;
        // Sent after the fields are set, so a slot that calls isSearching() from here already sees
        // the new search.
        Q_EMIT searchingChanged(true);
        return true;
    }
    void cancel() override { finish(std::nullopt); }
    void cancel(const QUuid &sourceID) override
    {
        cancelled.append(sourceID);
        // An empty optional equals no ID, so a late request, or one for another capture, ends
        // nothing.
        if (running == sourceID)
            finish(std::nullopt);
    }
    // The first test matters when both IDs are empty: two empty optionals compare equal, and an
    // idle controller would then report a search.
    bool isSearching(const std::optional<QUuid> &sourceID) const override { return running && running == sourceID; }
    bool isSearching() const override { return running.has_value(); }
    std::optional<Outcome> outcome(const std::optional<QUuid> &sourceID) const override
    {
        // An outcome is given only to the capture it belongs to; for others it is as if no search
        // had ended.
        return last && last->sourceID == sourceID ? last : std::nullopt;
    }
    // The note calls do nothing, and the readiness callback is never called.
    void prepareForNote(const QUuid &, const QImage &, QWidget *, std::function<void(const NoteReadiness &)>) override
    { }
    void cancelNote(const QUuid &) override { }

    // An empty outcome means that the search was cancelled, and the last outcome is then kept.
    // Both fields are settled before the first signal, so slots that query the controller see the
    // search as ended.
    void finish(const std::optional<Outcome> &outcome)
    {
        const std::optional<QUuid> ended = running;
        running.reset();
        if (outcome)
            last = outcome;
        Q_EMIT searchingChanged(false);
        Q_EMIT outcomeChanged();
        Q_EMIT stateChanged();
        Q_UNUSED(ended);
    }
};

} // namespace

// One editor window with hooks that record what leaves it.
struct EditorFixture
{
    // In the order the editor sent them. Each entry holds one kind of save, such as EditorEdits
    // for a changed picture or EditorOriginal for going back to the first one.
    QList<EditorSave> saves;
    int closes = 0;
    // The outer optional is empty until recognition is first asked for. The inner one is what the
    // editor passed: its item, or nothing when the picture is no longer the item's own.
    std::optional<std::optional<LibraryItem>> recognisedWith;
    // One promise per request, oldest first. They have to be kept, because destroying an
    // unfinished QPromise cancels its future.
    std::vector<std::unique_ptr<QPromise<QString>>> readings;
    // Declared last so that it is destroyed first, while the records its hooks write to still
    // exist.
    std::unique_ptr<EditorWindow> window;

    // With canSave false the save hook stays unset, and without a search the search hook does; the
    // editor takes an unset save hook to mean that it cannot save. The hooks keep a pointer to
    // this fixture, so it has to stay where it was built.
    EditorFixture(PreferencesStore &preferences, bool canSave = true, FakeSearch *search = nullptr)
    {
        CaptureEditorHooks hooks;
        const LibraryItem item = anItem();
        hooks.searchID = item.id;
        if (search) {
            // The ID is copied into the lambda because the item is local to this constructor,
            // while the hook is called long after it.
            hooks.onSearch
                = [search, id = item.id](const QImage &image, QWidget *presenting, std::function<void()> onFinish) {
                      return search->search(image, presenting, id, std::move(onFinish));
                  };
        }
        if (canSave)
            hooks.onSave = [this](const EditorSave &save) { saves.append(save); };
        hooks.onClose = [this](CaptureEditor *) { ++closes; };
        hooks.onOCR = [this](const QImage &, const std::optional<LibraryItem> &edited) {
            // Overwritten by each request, so it tells about the latest one only.
            recognisedWith = edited;
            readings.push_back(std::make_unique<QPromise<QString>>());
            // Started but left open: the editor sees a reading in progress until the test adds a
            // result and finishes the promise.
            readings.back()->start();
            return readings.back()->future();
        };
        window = std::make_unique<EditorWindow>(picture(400, 300), item, hooks, preferences);
        window->setSearch(search);
        window->show();
        QApplication::setActiveWindow(window.get());
    }

    EditorCanvasView *canvas() const { return window->canvas(); }

    // Makes one edit by a real drag on the canvas, from (20, 20) to (120, 80). The press, move and
    // release take the path of user input, so the edit enters the history and starts the autosave
    // delay.
    void drawArrow()
    {
        canvas()->setTool(EditorTool::arrow);
        QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(20, 20));
        // Built by hand to state that the left button is held during the move. The first button
        // argument is the one that caused the event, which is none for a move; the second is the
        // set held down.
        QMouseEvent move(QEvent::MouseMove, QPointF(120, 80), canvas()->mapToGlobal(QPointF(120, 80)), Qt::NoButton,
            Qt::LeftButton, {});
        QApplication::sendEvent(canvas(), &move);
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(120, 80));
    }

    QMessageBox *prompt() const { return window->closePrompt(); }
    // Needs an open prompt, so call it only after close() has returned false. The title has to
    // match the button's text exactly; otherwise nothing is clicked.
    void answer(const QString &title)
    {
        for (QAbstractButton *button : prompt()->buttons()) {
            if (button->text() == title)
                button->click();
        }
    }
};

// Qt Test runs the private slots in the order of their declaration. A test placed outside that
// section would not be run.
class EditorWindowUnitTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the store, so it is constructed first and destroyed last.
    IsolatedEnvironment m_environment;
    std::unique_ptr<PreferencesStore> m_preferences;

private Q_SLOTS:
    // Qt Test calls this once before the first test, so the tests can use the store without
    // checking it for null.
    void initTestCase() { m_preferences = std::make_unique<PreferencesStore>(PreferencesStore::standardFilePath()); }

    // --- The window

    void anEditIsSavedHalfASecondLaterInTheBackground()
    {
        EditorFixture editor(*m_preferences);
        editor.drawArrow();
        // The delay has not run out yet: the edit counts as unsaved, but the hook has not been
        // called.
        QVERIFY(editor.window->hasUnsavedEdits());
        QVERIFY(editor.saves.isEmpty());
        // The wait ends as soon as the save arrives. Three seconds leave room for a slow machine
        // without slowing a normal run.
        QTRY_COMPARE_WITH_TIMEOUT(editor.saves.size(), 1, 3000);
        const auto *edits = std::get_if<EditorEdits>(&editor.saves.first());
        QVERIFY(edits);
        QVERIFY(!edits->now);
        // QImage also compares formats, so without the conversion a mere difference in format
        // would pass for the drawn arrow.
        QVERIFY(edits->image != picture(400, 300).convertToFormat(edits->image.format()));
        QVERIFY(!editor.window->hasUnsavedEdits());
    }

    // QWidget::close() returns true only when the close event is accepted, so a true result here
    // means that no prompt held the window back. The close hook has to run exactly once each time.
    void closingAsksOnlyWhenTheDocumentDiffers()
    {
        EditorFixture untouched(*m_preferences);
        QVERIFY(untouched.window->close());
        QCOMPARE(untouched.closes, 1);
        QVERIFY(untouched.saves.isEmpty());

        // Undoing every edit leaves nothing to lose.
        EditorFixture undone(*m_preferences);
        undone.drawArrow();
        undone.window->undo();
        QVERIFY(undone.window->close());
        QCOMPARE(undone.closes, 1);

        // A window that cannot save never asks.
        EditorFixture readOnly(*m_preferences, false);
        readOnly.drawArrow();
        QVERIFY(readOnly.window->close());
        QCOMPARE(readOnly.closes, 1);
    }

    // By the time of the answer the autosave has already delivered the arrow. Not saving therefore
    // needs a second save that carries the original, so the count goes from 1 to 2.
    void dontSaveRestoresTheOriginalAfterAnAutosave()
    {
        EditorFixture editor(*m_preferences);
        editor.drawArrow();
        QTRY_COMPARE_WITH_TIMEOUT(editor.saves.size(), 1, 3000);
        // The autosave has left no unsaved edits, yet the window still asks. What counts is
        // whether the document differs from the original, not whether a write is pending.
        QVERIFY(!editor.window->close());
        QVERIFY(editor.prompt());
        QCOMPARE(
            editor.prompt()->text(), QStringLiteral("Do you want to save the changes you made to this screenshot?"));
        // Window modal blocks this editor alone and lets close() return at once with false, so the
        // answer comes later through the button.
        QCOMPARE(editor.prompt()->windowModality(), Qt::WindowModal);
        editor.answer(QStringLiteral("Don't Save"));
        // The window may close some time after the click, so the test waits for it before it
        // counts the saves.
        QTRY_COMPARE(editor.closes, 1);
        QTRY_VERIFY(!editor.window->isVisible());
        QCOMPARE(editor.saves.size(), 2);
        const auto *original = std::get_if<EditorOriginal>(&editor.saves.last());
        QVERIFY(original);
        QCOMPARE(original->image, editor.canvas()->original());
    }

    // The answer comes before the autosave delay has run out. Nothing has been written, so there
    // is nothing to put back and the hook must not be called.
    void dontSaveBeforeAnyAutosaveOnlyCloses()
    {
        EditorFixture editor(*m_preferences);
        editor.drawArrow();
        QVERIFY(!editor.window->close());
        editor.answer(QStringLiteral("Don't Save"));
        QTRY_COMPARE(editor.closes, 1);
        QVERIFY(editor.saves.isEmpty());
    }

    // Cancel has to leave both the window and its edits as they were, which the second close()
    // shows by asking again.
    void saveAndCancelAnswers()
    {
        EditorFixture editor(*m_preferences);
        editor.drawArrow();
        QVERIFY(!editor.window->close());
        editor.answer(QStringLiteral("Cancel"));
        // Runs the pending events, so that a close wrongly queued by Cancel would show up in the
        // next check.
        QTest::qWait(0);
        QCOMPARE(editor.closes, 0);
        QVERIFY(editor.window->isVisible());

        QVERIFY(!editor.window->close());
        editor.answer(QStringLiteral("Save"));
        QTRY_COMPARE(editor.closes, 1);
        // The pending edits are written as the window closes, in the background.
        QCOMPARE(editor.saves.size(), 1);
        QVERIFY(!std::get<EditorEdits>(editor.saves.first()).now);
    }

    // The menu bar's Undo and Redo follow the history: an untouched editor offers neither.
    void undoAndRedoFollowTheHistory()
    {
        EditorFixture editor(*m_preferences);
        QVERIFY(!editor.window->validateCommand(QStringLiteral("undo")));
        QVERIFY(!editor.window->validateCommand(QStringLiteral("redo")));
        editor.drawArrow();
        QVERIFY(editor.window->validateCommand(QStringLiteral("undo")));
        QVERIFY(!editor.window->validateCommand(QStringLiteral("redo")));
        // Called by name through the meta-object, which also proves that undo is a slot or an
        // invokable method; otherwise invokeMethod returns false.
        QVERIFY(QMetaObject::invokeMethod(editor.window.get(), "undo"));
        // The whole drag is one step of the history, so a single undo empties the undo side and
        // fills the redo side.
        QVERIFY(!editor.window->validateCommand(QStringLiteral("undo")));
        QVERIFY(editor.window->validateCommand(QStringLiteral("redo")));
    }

    // Follows a crop from start to finish. Until it is applied the window gives out no picture,
    // and its bottom bar, Copy, Undo and Redo are off.
    void aCropIsOneEditOfTheCropsSize()
    {
        EditorFixture editor(*m_preferences);
        editor.window->cropImage();
        QVERIFY(editor.window->isCropping());
        QVERIFY(!editor.window->bottomBar()->isActive());
        QCOMPARE(editor.window->windowTitle(), QStringLiteral("Crop"));
        QVERIFY(!editor.window->currentPixels());
        QVERIFY(!editor.window->validate("copy").enabled);
        // The hint is on screen: the toolbar that holds the subtitle line is hidden meanwhile.
        const auto *hint = editor.window->findChild<QLabel *>(QStringLiteral("editor.cropHint"));
        QVERIFY(hint);
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), QStringLiteral("Drag the corners or edges, then press \u21A9"));
        // Undo and Redo are off in the menu, and undo changes nothing.
        editor.drawArrow();
        QVERIFY(!editor.window->validateCommand(QStringLiteral("undo")));
        QVERIFY(!editor.window->validateCommand(QStringLiteral("redo")));
        // The rectangle is in pixels of the picture and lies inside it: it ends at 40 + 260 = 300
        // of 400 across and 30 + 170 = 200 of 300 down. The saved image can therefore have exactly
        // its size.
        editor.window->page()->cropView()->setCropRect(QRectF(40, 30, 260, 170));
        editor.window->applyCrop();
        QVERIFY(!editor.window->isCropping());
        QCOMPARE(editor.window->windowTitle(), QStringLiteral("Screenshot"));
        QTRY_COMPARE_WITH_TIMEOUT(editor.saves.size(), 1, 3000);
        // std::get throws if the save is of another kind, so this line checks the kind as well as
        // the size.
        QCOMPARE(std::get<EditorEdits>(editor.saves.first()).image.size(), QSize(260, 170));
        QVERIFY(editor.window->subtitle().endsWith(QStringLiteral("260 \u00D7 170")));
    }

    // A capture that fits opens at its actual size.
    void aSmallCaptureOpensAtActualSize()
    {
        EditorFixture editor(*m_preferences);
        // The fit scale depends on the laid-out size of the window, so the test waits until the
        // window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(editor.window.get()));
        QTRY_COMPARE(editor.window->bottomBar()->zoomText(), QStringLiteral("100%"));
        // A picture smaller than its space is not enlarged, so the fit scale stops at 1 and agrees
        // with the 100% in the bar.
        QCOMPARE(editor.window->page()->fitScale(), 1.0);
    }

    // Without a folder chosen, Save As opens on Pictures/Screenshots, made if the account has none.
    void saveAsStartsInTheExportFolder()
    {
        // A folder left in the preferences would win over the default that this test is about.
        QVERIFY(m_preferences->remove(QStringLiteral("exportDirectory")));
        const QString desktop
            = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Screenshots");
        // Deletes the folder with all its contents, at whatever Pictures location QStandardPaths
        // reports for the test process. It has to be missing so that the window can be seen to
        // create it.
        QDir(desktop).removeRecursively();
        QVERIFY(!QFileInfo::exists(desktop));
        EditorFixture editor(*m_preferences);
        editor.window->saveDocumentAs();
        auto *panel = editor.window->findChild<ImageSavePanel *>();
        QVERIFY(panel);
        // Both sides are made canonical, so a symbolic link somewhere in the path does not make
        // equal folders look different.
        QCOMPARE(QFileInfo(panel->dialog()->directory().absolutePath()).canonicalFilePath(),
            QFileInfo(desktop).canonicalFilePath());
        // Needed besides the comparison above: canonicalFilePath() is empty for a missing path, so
        // two missing folders would compare equal.
        QVERIFY(QFileInfo(desktop).isDir());
        panel->dialog()->reject();
    }

    void recognitionOfAStaleImageStartsAgain()
    {
        EditorFixture editor(*m_preferences);
        // Showing the inspector is enough to start a reading; no separate command is given.
        editor.window->showTextInspector();
        QVERIFY(editor.window->isInspectorShown());
        EditorTextModel &model = *editor.window->textModel();
        QVERIFY(model.isRecognizing());
        // The untouched capture's item goes along, so that the library may keep the text.
        QVERIFY(editor.recognisedWith && editor.recognisedWith->has_value());

        // A crop while reading: the late result is dropped and the cropped picture is read instead.
        editor.window->cropImage();
        editor.window->page()->cropView()->setCropRect(QRectF(0, 0, 200, 150));
        editor.window->applyCrop();
        // The first reading is still open and belongs to the picture before the crop, so the model
        // has no text to show.
        QVERIFY(!model.text());
        // The last promise is still the first one here, because the second reading is asked for
        // only after this one has ended.
        editor.readings.back()->addResult(QStringLiteral("old"));
        editor.readings.back()->finish();
        // The second request carries no item, since the cropped picture is no longer the stored
        // capture. The wait is needed because the end of a future is delivered through the event
        // loop.
        QTRY_VERIFY(editor.recognisedWith && !editor.recognisedWith->has_value());
        QVERIFY(model.isRecognizing());
        // The result "old" has arrived by now and must not have reached the model, not even for a
        // moment between the two readings.
        QVERIFY(!model.text());
        QCOMPARE(editor.readings.size(), size_t(2));
        editor.readings.back()->addResult(QStringLiteral("new"));
        editor.readings.back()->finish();
        QTRY_COMPARE(model.text(), std::optional<QString>(QStringLiteral("new")));
        QVERIFY(!model.isRecognizing());
        QVERIFY(editor.window->validate("copyRecognizedText").enabled);
    }

    // Goes through the whole path: choose a format, name a file, accept, then read the written
    // file back.
    void saveAsWritesTheFormatChosenInThePanel()
    {
        QTemporaryDir folder;
        // The folder is set before the editor asks for it, and the key is removed at the end so
        // that later tests find the preferences as before.
        QVERIFY(m_preferences->set(QStringLiteral("exportDirectory"), folder.path()));
        EditorFixture editor(*m_preferences);
        editor.drawArrow();
        editor.window->saveDocumentAs();
        auto *panel = editor.window->findChild<ImageSavePanel *>();
        QVERIFY(panel);
        QCOMPARE(panel->dialog()->windowModality(), Qt::WindowModal);
        // Qt's own dialog can be driven from code, with selectFile() and accept, on each platform;
        // a native one could not be relied on for that.
        QVERIFY(panel->dialog()->testOption(QFileDialog::DontUseNativeDialog));
        panel->formatMenu()->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which QComboBox sends only for a choice by
        // the user, so the test sends it itself.
        Q_EMIT panel->formatMenu()->activated(1);
        const QString path = folder.filePath(QStringLiteral("Copy.jpg"));
        panel->dialog()->selectFile(path);
        // accept() is protected in QFileDialog, so it is called by name.
        QMetaObject::invokeMethod(panel->dialog(), "accept");
        QTRY_VERIFY(QFile::exists(path));
        QImageReader reader(path);
        // The reader looks into the file, so this checks the encoding that was written and not
        // just the .jpg in the name.
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(400, 300));
        QTRY_COMPARE(editor.window->subtitle(), QStringLiteral("Saved to ") + QFileInfo(folder.path()).fileName());
        QVERIFY(m_preferences->remove(QStringLiteral("exportDirectory")));
    }

    void theSearchButtonFollowsThisCapturesSearch()
    {
        // Declared before the editor, so it outlives the window that holds a pointer to it.
        FakeSearch search;
        EditorFixture editor(*m_preferences, true, &search);
        QToolButton *button = editor.window->bottomBar()->searchButton();
        const QUuid id = editor.window->item()->id;
        QCOMPARE(button->text(), QStringLiteral("Search this"));
        // The ring round the picture: a sibling of the canvas, 3 points beyond it.
        const SearchGlow *glow = editor.window->page()->page()->findChild<SearchGlow *>();
        QVERIFY(glow);
        QVERIFY(!glow->isActive());

        // A search of another capture leaves it plain, and a press then starts none of its own.
        const QUuid other = QUuid::createUuid();
        // The empty image and the null window do no harm, as FakeSearch ignores the one and only
        // stores the other.
        QVERIFY(search.search(QImage(), nullptr, other, {}));
        QCOMPARE(button->text(), QStringLiteral("Search this"));
        QVERIFY(!glow->isActive());
        // The outcome names the other capture, so this editor's query for its own ID gets nothing
        // and the label stays.
        search.finish(ScreenshotSearchController::Outcome {
            other, QStringLiteral("No words found"), QStringLiteral("No words") });
        QCOMPARE(button->text(), QStringLiteral("Search this"));

        // Its own search shows as running, asked from the editor's window; a second press stops it.
        button->click();
        QCOMPARE(search.running, std::optional<QUuid>(id));
        QCOMPARE(search.presenting.data(), static_cast<QWidget *>(editor.window.get()));
        QCOMPARE(button->text(), QStringLiteral("Searching…"));
        QVERIFY(glow->isActive());
        QCOMPARE(button->toolTip(), QStringLiteral("Searching. Click to stop."));
        QCOMPARE(button->accessibleName(), QStringLiteral("Searching"));
        // While its own search runs, a press asks the controller to cancel that ID instead of
        // starting a search.
        button->click();
        QVERIFY(!search.running);
        QVERIFY(!glow->isActive());
        QCOMPARE(search.cancelled, QList<QUuid>({ id }));
        QCOMPARE(button->text(), QStringLiteral("Search this"));

        // An outcome of its own names itself in short, under the plain name.
        button->click();
        // The outcome carries a long text and a short one. The button shows the short one, while
        // its accessible name goes back to the plain name.
        search.finish(ScreenshotSearchController::Outcome {
            id, QStringLiteral("Nothing to search for"), QStringLiteral("Nothing") });
        QCOMPARE(button->text(), QStringLiteral("Nothing"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Search this"));

        // A crop changes the pixels: a search of the old ones stops.
        button->click();
        QVERIFY(search.running);
        editor.window->cropImage();
        QVERIFY(!editor.window->bottomBar()->isActive());
        editor.window->page()->cropView()->setCropRect(QRectF(10, 10, 100, 80));
        editor.window->applyCrop();
        QVERIFY(!search.running);
        // Stopping brings no outcome of its own, so the last one of this capture, "Nothing", shows
        // again.
        QCOMPARE(button->text(), QStringLiteral("Nothing"));
    }

    void theDragHandleSitsInTheMiddleOfTheBar()
    {
        EditorFixture editor(*m_preferences);
        editor.window->resize(900, 600);
        EditorBottomBar *bar = editor.window->bottomBar();
        // Compared with the central widget and not with 900, so the test holds even if the window
        // takes another width than asked.
        QTRY_COMPARE(bar->width(), editor.window->centralWidget()->width());
        // One pixel is allowed for integer rounding. In a bar 900 wide, a handle 20 wide at 440
        // ends at 459, so its centre comes out as 449 against 450.
        QTRY_VERIFY(qAbs(bar->dragSource()->geometry().center().x() - bar->width() / 2) <= 1);
        QAbstractButton *zoom = nullptr;
        // The zoom button is found by its accessible name, so changing that name breaks this test.
        for (QToolButton *button : bar->findChildren<QToolButton *>()) {
            if (button->accessibleName() == QStringLiteral("Zoom"))
                zoom = button;
        }
        QVERIFY(zoom);
        QCOMPARE(zoom->geometry().left(), 10);
        QCOMPARE(bar->searchButton()->window(), editor.window.get());
    }

    // --- Pure parts

    void fittedContentSize_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<int>("look");
        QTest::addColumn<std::optional<QSizeF>>("visible");
        QTest::addColumn<QSize>("expected");
        // At scale 1 the picture needs 200 + 80 = 280 across and 100 + 100 + 80 = 280 down. Both
        // lie below the minimum, so the result is 1110 × 420.
        QTest::newRow("small at the look's minimum")
            << QSizeF(200, 100) << int(ToolbarLook::iconOnly) << std::optional<QSizeF>() << QSize(1110, 420);
        // Only the minimum width depends on the look; the minimum height stays 420.
        QTest::newRow("text-only look is wider")
            << QSizeF(200, 100) << int(ToolbarLook::textOnly) << std::optional<QSizeF>() << QSize(1540, 420);
        // 2400 × 600: scale min(0.5, 640/600, 1) = 0.5 → 1280 wide, 100 + 380 tall.
        QTest::newRow("wide image scaled to 1200")
            << QSizeF(2400, 600) << int(ToolbarLook::iconAndText) << std::optional<QSizeF>() << QSize(1280, 480);
        // 1000 × 2000: scale min(1.2, 0.32, 1) = 0.32 → 400 wide (the minimum wins), 100 + 720 tall.
        QTest::newRow("tall image to about 820")
            << QSizeF(1000, 2000) << int(ToolbarLook::iconOnly) << std::optional<QSizeF>() << QSize(1110, 820);
        // Without a screen this picture would get at least 1110 × 480. The screen's 1024 × 400
        // wins over both, and even over the minimum size.
        QTest::newRow("never beyond the screen") << QSizeF(2400, 600) << int(ToolbarLook::iconOnly)
                                                 << std::optional<QSizeF>(QSizeF(1024, 400)) << QSize(1024, 400);
    }
    void fittedContentSize()
    {
        QFETCH(QSizeF, image);
        QFETCH(int, look);
        QFETCH(std::optional<QSizeF>, visible);
        QFETCH(QSize, expected);
        // The 100 is the height the window adds above the picture area, the first term in the sums
        // of the rows. An empty visible size means no screen limit.
        QCOMPARE(EditorWindowLayout::fittedContentSize(image, 100, ToolbarLook(look), visible), expected);
    }

    void pointSizeFollowsTheScreenScale_data()
    {
        QTest::addColumn<std::optional<double>>("scale");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("1x") << std::optional<double>(1.0) << QSizeF(800, 600);
        QTest::newRow("2x") << std::optional<double>(2.0) << QSizeF(400, 300);
        // The result is not rounded: 800 / 1.5 stays 533.33… and 600 / 1.5 is exactly 400.
        QTest::newRow("1.5x") << std::optional<double>(1.5) << QSizeF(800 / 1.5, 400);
        QTest::newRow("no screen counts as 2x") << std::optional<double>() << QSizeF(400, 300);
    }
    void pointSizeFollowsTheScreenScale()
    {
        QFETCH(std::optional<double>, scale);
        QFETCH(QSizeF, expected);
        QCOMPARE(EditorWindowLayout::pointSize(QSize(800, 600), scale), expected);
    }

    // The drag starts at (10, 10) and has to go more than 3 in a straight line; exactly 3 is not
    // enough.
    void dragThreshold_data()
    {
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("starts");
        QTest::newRow("still") << QPointF(10, 10) << false;
        QTest::newRow("exactly 3") << QPointF(13, 10) << false;
        QTest::newRow("3.01") << QPointF(13.01, 10) << true;
        QTest::newRow("diagonal 3 4 5") << QPointF(13, 14) << true;
        // The distance is √8, about 2.83, so it stays below 3 although the two steps add up to 4.
        QTest::newRow("diagonal 2 2") << QPointF(12, 12) << false;
    }
    void dragThreshold()
    {
        QFETCH(QPointF, to);
        QFETCH(bool, starts);
        QCOMPARE(EditorWindowLayout::startsDrag(QPointF(10, 10), to), starts);
    }

    // The width comes out as 220 in each row and the height keeps the proportions: 1000 × 220 /
    // 4000 = 55. Small pictures are enlarged too, so 100 × 50 becomes 220 × 110.
    void dragImageSize_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("wide") << QSize(4000, 1000) << QSize(220, 55);
        QTest::newRow("small") << QSize(100, 50) << QSize(220, 110);
        QTest::newRow("one pixel") << QSize(1, 1) << QSize(220, 220);
    }
    void dragImageSize()
    {
        QFETCH(QSize, pixels);
        QFETCH(QSize, expected);
        QCOMPARE(EditorWindowLayout::dragImageSize(pixels), expected);
    }

    // An empty zoom means that the picture is fitted, and then the fit column is the scale in
    // force. An empty checked value means that the command carries no check mark at all, which
    // differs from an unchecked one.
    void menuValidation_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("cropping");
        QTest::addColumn<std::optional<double>>("zoom");
        QTest::addColumn<double>("fit");
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<std::optional<bool>>("checked");
        QTest::addColumn<int>("history"); // 1: an edit to undo, 2: an undone edit to redo
        using Z = std::optional<double>;
        using C = std::optional<bool>;
        QTest::newRow("current tool checked")
            << QByteArray("selectArrowTool") << false << Z() << 1.0 << false << 0 << true << C(true) << 0;
        QTest::newRow("other tool unchecked")
            << QByteArray("selectPenTool") << false << Z() << 1.0 << false << 0 << true << C(false) << 0;
        // A disabled tool still reports its check mark, here as unchecked, rather than none.
        QTest::newRow("tools off while cropping")
            << QByteArray("selectPenTool") << true << Z() << 1.0 << false << 0 << false << C(false) << 0;
        QTest::newRow("solid redaction checked")
            << QByteArray("selectRedactionMode") << false << Z() << 1.0 << false << 2 << true << C(true) << 0;
        // History 3 sets both bits, so cropping is the only reason left for Undo and Redo to be
        // off in these two rows.
        QTest::newRow("undo off while cropping")
            << QByteArray("undo") << true << Z() << 1.0 << false << 0 << false << C() << 3;
        QTest::newRow("redo off while cropping")
            << QByteArray("redo") << true << Z() << 1.0 << false << 0 << false << C() << 3;
        QTest::newRow("undo on with an edit")
            << QByteArray("undo") << false << Z() << 1.0 << false << 0 << true << C() << 1;
        QTest::newRow("undo off untouched")
            << QByteArray("undo") << false << Z() << 1.0 << false << 0 << false << C() << 0;
        QTest::newRow("redo off untouched")
            << QByteArray("redo") << false << Z() << 1.0 << false << 0 << false << C() << 0;
        QTest::newRow("redo off with only an edit")
            << QByteArray("redo") << false << Z() << 1.0 << false << 0 << false << C() << 1;
        QTest::newRow("redo on with an undone edit")
            << QByteArray("redo") << false << Z() << 1.0 << false << 0 << true << C() << 2;
        QTest::newRow("copy off while cropping")
            << QByteArray("copy") << true << Z() << 1.0 << false << 0 << false << C() << 0;
        QTest::newRow("save as on") << QByteArray("saveDocumentAs") << false << Z() << 1.0 << false << 0 << true << C()
                                    << 0;
        QTest::newRow("no text, no copy text")
            << QByteArray("copyRecognizedText") << false << Z() << 1.0 << false << 0 << false << C() << 0;
        QTest::newRow("text, copy text") << QByteArray("copyRecognizedText") << false << Z() << 1.0 << true << 0 << true
                                         << C() << 0;
        QTest::newRow("zoom in below 32")
            << QByteArray("zoomIn") << false << Z(16) << 1.0 << false << 0 << true << C() << 0;
        // The upper limit is inclusive: at 32 there is no further step in, while 16 still allows
        // one.
        QTest::newRow("zoom in at 32") << QByteArray("zoomIn") << false << Z(32) << 1.0 << false << 0 << false << C()
                                       << 0;
        QTest::newRow("zoom out above floor")
            << QByteArray("zoomOut") << false << Z(0.2) << 1.0 << false << 0 << true << C() << 0;
        QTest::newRow("zoom out at floor")
            << QByteArray("zoomOut") << false << Z(0.1001) << 1.0 << false << 0 << false << C() << 0;
        // With no zoom set, the fit scale of 0.05 is the current one. It is already below the
        // floor, so zooming out is off.
        QTest::newRow("zoom out at a small fit")
            << QByteArray("zoomOut") << false << Z() << 0.05 << false << 0 << false << C() << 0;
        QTest::newRow("fit checked while fitting")
            << QByteArray("zoomToFit") << false << Z() << 0.5 << false << 0 << true << C(true) << 0;
        QTest::newRow("actual size checked at 1")
            << QByteArray("zoomToActualSize") << false << Z(1) << 0.5 << false << 0 << true << C(true) << 0;
        // Fitting at scale 1 looks the same as actual size, yet only a zoom set to 1 checks this
        // item. The mark shows the chosen mode, not the resulting size.
        QTest::newRow("actual size unchecked at fit 1")
            << QByteArray("zoomToActualSize") << false << Z() << 1.0 << false << 0 << true << C(false) << 0;
        // The tag is a percentage, so 200 matches a zoom of 2.
        QTest::newRow("preset 200 checked")
            << QByteArray("zoomToPreset") << false << Z(2) << 1.0 << false << 200 << true << C(true) << 0;
        // A command that the validation does not know stays enabled and has no check mark, even
        // while cropping.
        QTest::newRow("other command unchanged")
            << QByteArray("closeWindow") << true << Z() << 1.0 << false << 0 << true << C() << 0;
    }
    void menuValidation()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, cropping);
        QFETCH(std::optional<double>, zoom);
        QFETCH(double, fit);
        QFETCH(bool, hasText);
        QFETCH(int, tag);
        QFETCH(bool, enabled);
        QFETCH(std::optional<bool>, checked);
        QFETCH(int, history);
        // The tool and the redaction mode keep their defaults. The rows for the checked arrow tool
        // and for solid redaction, tag 2, rely on those defaults.
        EditorMenuValidation::State state;
        state.cropping = cropping;
        state.zoom = zoom;
        state.fitScale = fit;
        state.hasRecognizedText = hasText;
        // The history column is read bit by bit: 1 gives Undo, 2 gives Redo and 3 gives both.
        state.canUndo = (history & 1) != 0;
        state.canRedo = (history & 2) != 0;
        const EditorMenuValidation::Answer answer = EditorMenuValidation::validate(method, state, tag);
        QCOMPARE(answer.enabled, enabled);
        QCOMPARE(answer.checked, checked);
    }

    // No text at all means not read yet, while an empty string means read with nothing found; the
    // two must not be merged. A reading in progress hides an empty result but not a found text.
    void inspectorStates_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<bool>("recognizing");
        QTest::addColumn<int>("state");
        using T = std::optional<QString>;
        using S = EditorTextModel::State;
        QTest::newRow("not read") << T() << false << int(S::notRecognized);
        QTest::newRow("reading") << T() << true << int(S::recognizing);
        QTest::newRow("reading again over nothing found") << T(QString()) << true << int(S::recognizing);
        QTest::newRow("nothing found") << T(QString()) << false << int(S::nothingFound);
        QTest::newRow("found") << T(QStringLiteral("a")) << false << int(S::textFound);
        QTest::newRow("found wins over reading") << T(QStringLiteral("a")) << true << int(S::textFound);
    }
    void inspectorStates()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(bool, recognizing);
        QFETCH(int, state);
        QCOMPARE(int(EditorTextModel::state(text, recognizing)), state);
        // The model is made before the inspector, which refers to it, so it is also destroyed
        // after it.
        EditorTextModel model(text);
        model.setRecognizing(recognizing);
        EditorTextInspector inspector(model);
        // The inspector is never shown, so isVisible() would be false for each row. isVisibleTo()
        // tells whether the button would appear if the inspector did.
        QCOMPARE(inspector.copyButton()->isVisibleTo(&inspector), state == int(EditorTextModel::State::textFound));
    }

    // Rows are trimmed and blank ones dropped, but the character count covers the raw text with
    // its spaces and line breaks.
    void inspectorRowsAndSummary_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("summary");
        QTest::newRow("hello") << QStringLiteral("hello") << QStringList { "hello" }
                               << QStringLiteral("1 line · 5 characters");
        QTest::newRow("empty") << QString() << QStringList() << QStringLiteral("0 lines · 0 characters");
        QTest::newRow("blank line") << QStringLiteral("a\n\nb") << QStringList { "a", "b" }
                                    << QStringLiteral("2 lines · 4 characters");
        QTest::newRow("spaces only") << QStringLiteral("   ") << QStringList()
                                     << QStringLiteral("0 lines · 3 characters");
        QTest::newRow("one letter") << QStringLiteral("x") << QStringList { "x" }
                                    << QStringLiteral("1 line · 1 character");
        // The eight characters are a, two line breaks, two spaces, b and two more spaces.
        QTest::newRow("trimmed rows") << QStringLiteral("a\n\n  b  ") << QStringList { "a", "b" }
                                      << QStringLiteral("2 lines · 8 characters");
    }
    void inspectorRowsAndSummary()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(QString, summary);
        QCOMPARE(RecognizedTextLines::lines(text), lines);
        QCOMPARE(RecognizedTextLines::summary(text), summary);
        // Texts without rows are checked through the two functions alone.
        if (!lines.isEmpty()) {
            EditorTextModel model(text);
            EditorTextInspector inspector(model);
            QCOMPARE(inspector.shownLines(), lines);
        }
    }

    // --- The drag folder

    void theSweepRemovesOnlyOldFoldersOfOurs()
    {
        QTemporaryDir root;
        const QString folder = root.path();
        const QDateTime now = QDateTime::currentDateTime();
        // Sets the access and change times of a path back by the given seconds and returns whether
        // that worked. Call it after the files are written, because adding a file renews the time
        // of its folder.
        const auto age = [](const QString &path, qint64 seconds) {
            const time_t when = time_t(QDateTime::currentSecsSinceEpoch() - seconds);
            utimbuf times { when, when };
            return ::utime(QFile::encodeName(path).constData(), &times) == 0;
        };
        // Both files have the same name but get a folder each, so the second write does not
        // replace the first.
        const std::optional<QString> fresh = EditorDragFolder::write(folder, QStringLiteral("a.png"), "fresh");
        const std::optional<QString> old = EditorDragFolder::write(folder, QStringLiteral("a.png"), "old");
        QVERIFY(fresh && old);
        // The folder is aged, not the file in it. Two hours put it past the sweep's limit, while
        // the fresh one is only moments old.
        QVERIFY(age(QFileInfo(*old).absolutePath(), 7200));
        // Not ours: a folder with another name, and a link named like ours to a folder elsewhere.
        QTemporaryDir elsewhere;
        QVERIFY(QDir(folder).mkdir(QStringLiteral("keep")));
        // As old as the folder that has to go, so only its name can keep it.
        QVERIFY(age(folder + QStringLiteral("/keep"), 7200));
        const QString linkName = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVERIFY(QFile::link(elsewhere.path(), linkName));
        // Shows whether the sweep followed the link: the file would vanish if the contents of the
        // link's target were removed.
        QFile precious(elsewhere.path() + QStringLiteral("/precious"));
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.close();

        EditorDragFolder::sweep(folder, now);
        QVERIFY(QFile::exists(*fresh));
        QVERIFY(!QFile::exists(*old));
        QVERIFY(!QDir(QFileInfo(*old).absolutePath()).exists());
        QVERIFY(QDir(folder + QStringLiteral("/keep")).exists());
        // isSymLink() looks at the link itself, whereas exists() would answer for its target.
        QVERIFY(QFileInfo(linkName).isSymLink());
        QVERIFY(QFile::exists(elsewhere.path() + QStringLiteral("/precious")));
    }

    // Two drags of the same name must not overwrite each other's file, so each gets its own folder
    // and the file keeps its exact name.
    void twoDragsMakeTwoFolders()
    {
        QTemporaryDir root;
        const std::optional<QString> a = EditorDragFolder::write(root.path(), QStringLiteral("Shot.png"), "a");
        const std::optional<QString> b = EditorDragFolder::write(root.path(), QStringLiteral("Shot.png"), "b");
        QVERIFY(a && b);
        QVERIFY(QFileInfo(*a).absolutePath() != QFileInfo(*b).absolutePath());
        QCOMPARE(QFileInfo(*a).fileName(), QStringLiteral("Shot.png"));
        // A name that climbs out of the drag's folder is refused with an empty result.
        QVERIFY(!EditorDragFolder::write(root.path(), QStringLiteral("../escape.png"), "x"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(EditorWindowUnitTest)
#include "tst_editorwindow.moc"
