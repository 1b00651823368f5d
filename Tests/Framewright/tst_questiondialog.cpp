#include "Framewright/Design/AppIcon.h"
#include "Framewright/Design/QuestionDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// The question before a destructive step: every line of its texts shows at the dialog's size, and the
// answers do what they say.
class QuestionDialogTest : public QObject
{
    Q_OBJECT

private:
    // That the label shows all of its text: the lines it wraps to at its width fit inside it, and the
    // label lies inside the dialog.
    static void checkShowsWhole(const QLabel *label, const QWidget *dialog)
    {
        const QRect inside = label->contentsRect();
        const QRect needed = QFontMetrics(label->font())
                                 .boundingRect(QRect(0, 0, inside.width(), 100000), Qt::TextWordWrap, label->text());
        QVERIFY2(needed.width() <= inside.width() && needed.height() <= inside.height(),
            qPrintable(QStringLiteral("\"%1\" needs %2×%3, has %4×%5")
                           .arg(label->text())
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(inside.width())
                           .arg(inside.height())));
        QVERIFY(dialog->rect().contains(QRect(label->mapTo(dialog, QPoint(0, 0)), label->size())));
    }

private Q_SLOTS:
    void initTestCase() { AppIcon::install(); }

    void everyLineShows_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("informative");
        QTest::newRow("discard") << "Discard this recording?"
                                 << "The active take will be stopped and removed.";
        QTest::newRow("long") << "Discard this recording and everything that was drawn over it while it ran?"
                              << "The active take will be stopped and removed, with its sound, its camera and every "
                                 "mark drawn on the screen. Nothing of it is kept in the library.";
    }

    void everyLineShows()
    {
        QFETCH(QString, message);
        QFETCH(QString, informative);
        QuestionDialog dialog(message, informative, QStringLiteral("Discard"), QStringLiteral("Keep Recording"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        checkShowsWhole(dialog.messageLabel(), &dialog);
        checkShowsWhole(dialog.informativeLabel(), &dialog);
    }

    void theAnswers_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("Return: the first answer") << int(Qt::Key_Return) << true;
        QTest::newRow("Escape: the second") << int(Qt::Key_Escape) << false;
    }

    void theAnswers()
    {
        QFETCH(int, key);
        QFETCH(bool, confirmed);
        QuestionDialog dialog(QStringLiteral("Discard this recording?"),
            QStringLiteral("The active take will be stopped and removed."), QStringLiteral("Discard"),
            QStringLiteral("Keep Recording"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.confirmButton()->isDefault());
        QCOMPARE(dialog.confirmButton()->text(), QStringLiteral("Discard"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Keep Recording"));
        QTest::keyClick(&dialog, Qt::Key(key));
        QCOMPARE(dialog.result(), confirmed ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }

    void theButtonsAnswerToo()
    {
        QuestionDialog dialog(QStringLiteral("Discard?"), QString(), QStringLiteral("Discard"), QStringLiteral("Keep"));
        dialog.show();
        dialog.cancelButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.show();
        dialog.confirmButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void itShowsTheProgramsIcon()
    {
        QuestionDialog dialog(QStringLiteral("Discard?"), QString(), QStringLiteral("Discard"), QStringLiteral("Keep"));
        bool icon = false;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            icon = icon || !label->pixmap().isNull();
        QVERIFY(icon);
        QVERIFY(!dialog.windowIcon().isNull());
    }
};

QTEST_MAIN(QuestionDialogTest)
#include "tst_questiondialog.moc"
