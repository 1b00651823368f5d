#include "Framewright/Notes/NoteTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

// The note text view as the keys and dictation reach it: Return and Escape end editing, one history
// with named whole-text steps, dictated words shown live and committed, AI text added on a line of
// its own, pasted text plain, and the height the field should take.
class NoteTextViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    NoteTextView *m_view = nullptr;
    QLineEdit *m_next = nullptr;

    void make(const QString &text, int maxLines = 4)
    {
        m_window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(m_window.get());
        m_view = new NoteTextView(text, QStringLiteral("Add a note…"), maxLines, m_window.get());
        m_next = new QLineEdit(m_window.get());
        column->addWidget(m_view);
        column->addWidget(m_next);
        m_window->resize(300, 200);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_view->setFocus();
        QTRY_VERIFY(m_view->hasFocus());
    }

    int lineHeight() const { return int(QFontMetricsF(m_view->font()).lineSpacing()); }

private Q_SLOTS:
    void cleanup() { m_window.reset(); }

    void returnAndEscapeEndEditingShiftReturnBreaksTabMovesOn_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("keepsFocus");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << QStringLiteral("Nest") << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << QStringLiteral("Nest") << false;
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << QStringLiteral("Nest\n")
                                      << true;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << QStringLiteral("Nest") << false;
    }

    void returnAndEscapeEndEditingShiftReturnBreaksTabMovesOn()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, keepsFocus);
        make(QString());
        QSignalSpy focus(m_view, &NoteTextView::focusChanged);
        QTest::keyClicks(m_view, QStringLiteral("Nest"));
        QTest::keyClick(m_view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_view->toPlainText(), text);
        QCOMPARE(m_view->hasFocus(), keepsFocus);
        if (!keepsFocus)
            QCOMPARE(focus.last().at(0).toBool(), false);
        if (key == Qt::Key_Tab)
            QVERIFY(m_next->hasFocus());
    }

    void typingIsOneStepAndUndoIsTheNotesOwn()
    {
        make(QStringLiteral("Old"));
        QTest::keyClicks(m_view, QStringLiteral(" and new"));
        QCOMPARE(m_view->history().count(), 1);
        QCOMPARE(m_view->commandTitle(QStringLiteral("undo")), QStringLiteral("Undo Typing"));
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Old"));
        QVERIFY(!m_view->validateCommand(QStringLiteral("undo")));
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Old and new"));
    }

    void dictatedWordsShowLiveAndUndoAsOneStep()
    {
        make(QString());
        QSignalSpy edited(m_view, &NoteTextView::edited);
        m_view->beginSpeech();
        m_view->insertSpoken(QStringLiteral("hello"), false);
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Hello"));
        QCOMPARE(m_view->textCursor().position(), 5);
        QTextCursor first(m_view->document());
        first.setPosition(1);
        QCOMPARE(first.charFormat().foreground().color(), m_view->palette().color(QPalette::PlaceholderText));
        m_view->insertSpoken(QStringLiteral("hello world"), false);
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Hello world"));
        // A partial equal to what shows changes nothing.
        const qsizetype changes = edited.count();
        m_view->insertSpoken(QStringLiteral("hello world"), false);
        QCOMPARE(edited.count(), changes);
        QCOMPARE(m_view->history().count(), 0);
        m_view->insertSpoken(QStringLiteral("hello world."), true);
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Hello world."));
        QCOMPARE(m_view->history().count(), 1);
        QCOMPARE(m_view->commandTitle(QStringLiteral("undo")), QStringLiteral("Undo Dictation"));
        // The next utterance starts a new sentence after a space.
        m_view->insertSpoken(QStringLiteral("then more"), true);
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Hello world. Then more"));
        m_view->undo();
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Hello world."));
        m_view->undo();
        QCOMPARE(m_view->toPlainText(), QString());
        m_view->redo();
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Hello world."));
        QCOMPARE(edited.last().at(0).toString(), QStringLiteral("Hello world."));
    }

    void typingDuringAPartialKeepsItAndEndsDictation()
    {
        make(QStringLiteral("Note"));
        QSignalSpy typing(m_view, &NoteTextView::typingDuringSpeech);
        m_view->beginSpeech();
        m_view->insertSpoken(QStringLiteral("from the printer"), false);
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Note from the printer"));
        QTest::keyClicks(m_view, QStringLiteral("!"));
        QCOMPARE(typing.count(), 1);
        QVERIFY(!m_view->takesSpeech());
        QVERIFY(!m_view->hasPendingPiece());
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Note from the printer!"));
        QTextCursor piece(m_view->document());
        piece.setPosition(8);
        QCOMPARE(piece.charFormat().foreground().color(), m_view->palette().color(QPalette::Text));
        // The final text the engine still delivers goes nowhere.
        m_view->insertSpoken(QStringLiteral("from the printer today"), true);
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Note from the printer!"));
        // The dictated piece and the typing are separate steps.
        m_view->undo();
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Note from the printer"));
        m_view->undo();
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Note"));
    }

    // Undo and Redo while dictating keep the dictation going: a piece still showing becomes a step
    // and is undone, and the next words land at the caret.
    void undoAndRedoWhileDictatingKeepTheDictation_data()
    {
        QTest::addColumn<bool>("partial");
        QTest::newRow("after a final result") << false;
        QTest::newRow("during a partial") << true;
    }
    void undoAndRedoWhileDictatingKeepTheDictation()
    {
        QFETCH(bool, partial);
        make(QStringLiteral("Note"));
        QSignalSpy typing(m_view, &NoteTextView::typingDuringSpeech);
        m_view->beginSpeech();
        m_view->insertSpoken(QStringLiteral("from the printer"), !partial);
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Note from the printer"));
        m_view->undo();
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Note"));
        QCOMPARE(typing.count(), 0);
        QVERIFY(m_view->takesSpeech());
        QVERIFY(!m_view->hasPendingPiece());
        m_view->redo();
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Note from the printer"));
        QVERIFY(m_view->takesSpeech());
        QTextCursor piece(m_view->document());
        piece.setPosition(8);
        QCOMPARE(piece.charFormat().foreground().color(), m_view->palette().color(QPalette::Text));
        // The next words are not dropped.
        QTextCursor end(m_view->document());
        end.movePosition(QTextCursor::End);
        m_view->setTextCursor(end);
        m_view->insertSpoken(QStringLiteral("today"), true);
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Note from the printer today"));
        QCOMPARE(typing.count(), 0);
    }

    void dictationReplacesASelection()
    {
        make(QStringLiteral("Send the invoice today"));
        QTextCursor word(m_view->document());
        word.setPosition(9);
        word.setPosition(16, QTextCursor::KeepAnchor);
        m_view->setTextCursor(word);
        m_view->beginSpeech();
        m_view->insertSpoken(QStringLiteral("receipt"), true);
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Send the receipt today"));
    }

    void writtenTextJoinsOnALineOfItsOwn()
    {
        make(QString());
        QVERIFY(m_view->addWritten(QStringLiteral("Printer invoice")));
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Printer invoice"));
        QVERIFY(!m_view->addWritten(QStringLiteral("printer INVOICE")));
        QCOMPARE(m_view->history().count(), 1);
        // The caret in the middle stays there; at the end it moves to the new end.
        QTextCursor middle(m_view->document());
        middle.setPosition(3);
        m_view->setTextCursor(middle);
        QVERIFY(m_view->addWritten(QStringLiteral("Second")));
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Printer invoice\nSecond"));
        QCOMPARE(m_view->textCursor().position(), 3);
        QCOMPARE(m_view->commandTitle(QStringLiteral("undo")), QStringLiteral("Undo AI Note"));
        m_view->undo();
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Printer invoice"));
    }

    void pastedRichTextArrivesPlain()
    {
        make(QString());
        auto *data = new QMimeData;
        data->setHtml(QStringLiteral("<b style=\"color:red\">Bold</b>"));
        data->setText(QStringLiteral("Bold"));
        QApplication::clipboard()->setMimeData(data);
        m_view->paste();
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Bold"));
        QTextCursor inside(m_view->document());
        inside.setPosition(2);
        QCOMPARE(inside.charFormat().fontWeight(), m_view->font().weight());
        QCOMPARE(inside.charFormat().foreground().color(), m_view->palette().color(QPalette::Text));
    }

    void aTextFromElsewhereDropsTheHistory()
    {
        make(QStringLiteral("Mine"));
        QSignalSpy edited(m_view, &NoteTextView::edited);
        QTest::keyClicks(m_view, QStringLiteral("!"));
        m_view->show(QStringLiteral("Theirs"));
        QCOMPARE(m_view->toPlainText(), QStringLiteral("Theirs"));
        QCOMPARE(m_view->history().count(), 0);
        QCOMPARE(edited.count(), 1);
    }

    void theHeightCoversOneLineUpToTheLimit()
    {
        make(QString(), 4);
        const int line = lineHeight();
        QVERIFY(std::abs(m_view->wantedHeight() - (line + 10)) <= 1);
        m_view->show(QStringList(10, QStringLiteral("line")).join(QLatin1Char('\n')));
        QVERIFY(std::abs(m_view->wantedHeight() - (4 * line + 10)) <= 1);
        m_view->setMaxLines(8);
        QVERIFY(std::abs(m_view->wantedHeight() - (8 * line + 10)) <= 1);
    }

    // A note of one long paragraph is measured by the lines it wraps into at the view's width, not as
    // one line: the box grows to show it whole instead of its last line.
    void aWrappedNoteIsMeasuredWhole()
    {
        const QString paragraph = QStringList(40, QStringLiteral("word")).join(QLatin1Char(' '));
        make(paragraph, 20);
        const int line = lineHeight();
        QSignalSpy wanted(m_view, &NoteTextView::heightWanted);
        m_window->resize(260, 400);
        QTRY_VERIFY(!wanted.isEmpty());
        QTextLayout layout(paragraph, m_view->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            row.setLineWidth(m_view->viewport()->width());
            ++lines;
        }
        layout.endLayout();
        QVERIFY(lines >= 3);
        QVERIFY2(std::abs(wanted.last().at(0).toInt() - (lines * line + 10)) <= 1,
            qPrintable(QStringLiteral("%1 for %2 lines").arg(wanted.last().at(0).toInt()).arg(lines)));
        QVERIFY(std::abs(m_view->wantedHeight() - (lines * line + 10)) <= 1);
    }
};

QTEST_MAIN(NoteTextViewTest)
#include "tst_notetextview.moc"
