/*
 * Drives one quick access card, hosted in a plain window of this process, with real pointer input
 * from xdotool, and checks the signals it sends and the pixels it leaves on the screen. The card,
 * its view and the window are built once in initTestCase and shared, and Qt Test runs the slots in
 * declaration order, so each test starts from the state the one before left behind. Hover and
 * click go through short xdotool calls, while drags run as a detached script so that this process
 * can serve its own events meanwhile. A second process plays the program that receives the drop.
 */
#include "QuickAccessHelpers.h"

#include "Framewright/QuickAccess/QuickAccessCard.h"
#include "Framewright/QuickAccess/QuickAccessCardView.h"
#include "Framewright/QuickAccess/QuickAccessThumbnail.h"
#include "Support/PatternWindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace QuickAccessDesktop;

class QuickAccessCardDesktopTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QuickAccessCard> m_card;
    // Owned by m_window, its parent, so the pointer dangles once the window is reset.
    QuickAccessCardView *m_view = nullptr;

    // A point on the card's picture that no control covers while revealed, in global coordinates.
    QPoint onPicture() const
    {
        const QRect card = m_view->cardRect();
        return m_view->mapToGlobal(QPoint(card.center().x(), card.top() + 40));
    }
    QStringList at(const QPoint &p) const { return { QString::number(p.x()), QString::number(p.y()) }; }

    // Presses on the picture and moves, in steps, to the point, then releases: a human's drag.
    void dragTo(const QPoint &target)
    {
        const QPoint start = onPicture();
        QStringList script { "mousemove" };
        script << at(start) << "mousedown"
               << "1";
        for (int step = 1; step <= 6; ++step) {
            // Multiplying before dividing puts the last step exactly on the target: over a
            // distance of 600 pixels the moves land at 100, 200 and so on up to 600.
            const QPoint p = start + (target - start) * step / 6;
            script << "sleep"
                   << "0.1"
                   << "mousemove" << at(p);
        }
        script << "sleep"
               << "0.4"
               << "mouseup"
               << "1";
        // Returns at once, since the dragged card lives in this process and needs its event loop
        // running while the pointer moves. The script sleeps about a second in all (six times 0.1
        // s, then 0.4 s before the release), so callers wait for dragFinished; a script that fails
        // to start shows up only as that wait timing out.
        QProcess::startDetached("xdotool", script);
    }

    // What the screen shows over the area once it has stopped changing (fades and repaints done).
    static bool still(const QRect &area, QImage *shown)
    {
        // Starts null, so the first grab always counts as a change and restarts the clock.
        QImage last;
        QElapsedTimer unchanged;
        unchanged.start();
        return QTest::qWaitFor(
            [&] {
                // Grabs from the root window, so the result is what is really on the screen, not
                // what the widget would paint. The fixed format lets images from different sources
                // be compared.
                const QImage now = QGuiApplication::primaryScreen()
                                       ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                       .toImage()
                                       .convertToFormat(QImage::Format_RGB32);
                if (now != last) {
                    last = now;
                    unchanged.restart();
                }
                *shown = last;
                // Any change restarts the 400 ms, and qWaitFor keeps handling events between
                // grabs, so running fades can finish. If the picture never settles, the result is
                // false after 10 s and shown holds the latest grab.
                return unchanged.elapsed() >= 400;
            },
            10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath("Capture.png");
        QImage picture(800, 500, QImage::Format_RGB32);
        picture.fill(QColor(30, 140, 200));
        QVERIFY(picture.save(m_file));

        m_card = std::make_unique<QuickAccessCard>(picture, std::nullopt, QSizeF(800, 500));
        m_window = std::make_unique<QWidget>();
        m_window->setWindowTitle("fw-card-host");
        m_view = new QuickAccessCardView(m_card.get(), QuickAccessLayout(QuickAccessSize::medium), m_window.get());
        m_view->setFileURL(QUrl::fromLocalFile(m_file));
        // The stack reveals a hovered card; here the test stands in for it.
        connect(m_view, &QuickAccessCardView::hoverChanged, m_view, &QuickAccessCardView::setRevealed);
        m_window->setGeometry(100, 100, m_view->sizeHint().width(), m_view->sizeHint().height());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Parks the pointer outside the window, which starts at 100,100, so that the first test
        // finds the card unhovered.
        QVERIFY(xdotool({ "mousemove", "5", "5" }));
    }
    void cleanupTestCase()
    {
        // The window goes first because its view was given a raw pointer to the card; the default
        // member order would destroy the card before the window.
        m_window.reset();
        m_card.reset();
    }

    void hoverShowsControlsAndCurtain()
    {
        QVERIFY(!m_view->controlsShown());
        QVERIFY(xdotool(QStringList { "mousemove" } + at(onPicture())));
        QTRY_VERIFY(m_view->controlsShown());
        QVERIFY(m_view->thumbnail()->isCurtained());
        // The curtain is set as soon as the controls show, but its opacity may still be rising,
        // hence the retry.
        QTRY_COMPARE(m_view->thumbnail()->curtainOpacity(), 1.0);
        QVERIFY(xdotool({ "mousemove", "5", "5" }));
        QTRY_VERIFY(!m_view->isRevealed());
        QTRY_VERIFY(!m_view->controlsShown());
    }

    void clickOpens()
    {
        QSignalSpy actions(m_view, &QuickAccessCardView::actionTriggered);
        QVERIFY(xdotool(QStringList { "mousemove" } + at(onPicture()) + QStringList { "click", "1" }));
        QTRY_COMPARE(actions.size(), 1);
        QCOMPARE(actions.first().first().value<QuickAccessAction>(), QuickAccessAction::open);
    }

    // After Save the pill's button takes its tick and the pill its new width: the screen shows the
    // controls once, where they are now, as the card paints itself afresh; once they have faded out
    // nothing of them is left. Run with and without a compositor (FW_COMPOSITOR=1).
    void savedControlsAreDrawnOnce()
    {
        QVERIFY(xdotool({ "mousemove", "5", "5" }));
        QTRY_VERIFY(!m_view->controlsShown());
        const QRect onScreen(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
        QImage bare;
        // The reference has to be taken before the pointer enters, while no controls are drawn.
        QVERIFY(still(onScreen, &bare));
        QVERIFY(xdotool(QStringList { "mousemove" } + at(onPicture())));
        QTRY_VERIFY(m_view->controlsShown());
        // Set while the controls are already showing, so the change of width has to repaint over
        // the old, differently sized pill.
        m_card->setTick(QuickAccessAction::save);
        QImage shown;
        QVERIFY(still(onScreen, &shown));
        // grab() renders the widgets anew, so anything left on the screen from an earlier paint
        // shows up as a difference.
        const QImage fresh = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QString difference;
        QVERIFY2(samePixels(shown, fresh, &difference), qPrintable(difference));
        QVERIFY(xdotool({ "mousemove", "5", "5" }));
        QTRY_VERIFY(!m_view->controlsShown());
        QImage after;
        QVERIFY(still(onScreen, &after));
        QVERIFY2(samePixels(after, bare, &difference), qPrintable(difference));
        // The card is shared, so the tick is taken off again for the tests that follow.
        m_card->setTick(std::nullopt);
    }

    // Another program receives the file; the card learns its drop was taken.
    void dragDeliversTheFile()
    {
        const QRect targetRect(700, 120, 300, 300);
        std::unique_ptr<QProcess> other = startOtherClient(targetRect);
        QVERIFY(other);
        QSignalSpy actions(m_view, &QuickAccessCardView::actionTriggered);
        QSignalSpy finished(m_view->thumbnail(), &QuickAccessThumbnail::dragFinished);
        dragTo(targetRect.center());
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().value<Qt::DropAction>(), Qt::CopyAction);
        // Exactly one action: the press that began the drag must not also count as a click that
        // opens the card.
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first().first().value<QuickAccessAction>(), QuickAccessAction::dropped);
        QByteArray output;
        // Each read drains the pipe, so the pieces are gathered in output until the receiver's
        // report has arrived.
        QTRY_VERIFY((output += other->readAllStandardOutput()).contains("dropped"));
        QVERIFY(output.contains(QUrl::fromLocalFile(m_file).toEncoded()));
        stopOtherClient(other);
    }

    void dragOntoNothingSendsNoDrop()
    {
        QSignalSpy actions(m_view, &QuickAccessCardView::actionTriggered);
        QSignalSpy finished(m_view->thumbnail(), &QuickAccessThumbnail::dragFinished);
        // This point lies outside the card's window and below the area used by the receiver, which
        // ended at y 419.
        dragTo(QPoint(900, 700));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().value<Qt::DropAction>(), Qt::IgnoreAction);
        QVERIFY(actions.isEmpty());
    }
};

int main(int argc, char **argv)
{
    // Comes before QApplication and the tests: a result of zero or more is the exit code of a
    // process started as the other client, a negative one means this is the test run.
    if (const int other = QuickAccessDesktop::runOtherClient(argc, argv); other >= 0)
        return other;
    QApplication app(argc, argv);
    QuickAccessCardDesktopTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quickaccesscard_desktop.moc"
