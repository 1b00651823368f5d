#include "Framewright/Design/BackingStoreWarmer.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

class Filled : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::darkCyan); }
};

} // namespace

// The pages of a full-screen backing store are read on a thread of their own; the window may paint,
// be resized or go while that runs, and the memory read must still be there.
class BackingStoreWarmerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aWindowThatGoesAtOnceWaitsForTheReading()
    {
        for (int i = 0; i < 4; ++i) {
            auto *window = new Filled;
            window->resize(3840, 2160);
            BackingStoreWarmer::warm(window);
            QCOMPARE(window->findChildren<BackingStoreWarmer *>().size(), 1);
            delete window;
        }
    }

    void aWindowPaintsWhileItsPagesAreRead()
    {
        Filled window;
        window.resize(3840, 2160);
        BackingStoreWarmer::warm(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // What the store holds is the paint, not what the reading left.
        QPaintDevice *store = window.backingStore()->paintDevice();
        QCOMPARE(store->devType(), int(QInternal::Image));
        QTRY_COMPARE(static_cast<QImage *>(store)->pixelColor(1920, 1080), QColor(Qt::darkCyan));
    }

    // The overlay shows once its pages are mapped: the warmer must say so, once, and then be done.
    void theWarmerSaysWhenThePagesAreMapped()
    {
        Filled window;
        window.resize(3840, 2160);
        BackingStoreWarmer::warm(&window);
        const QList<BackingStoreWarmer *> warmers = window.findChildren<BackingStoreWarmer *>();
        QCOMPARE(warmers.size(), 1);
        QSignalSpy warmed(warmers.first(), &BackingStoreWarmer::warmed);
        QTRY_COMPARE(warmed.count(), 1);
        QCOMPARE(BackingStoreWarmer::pending(&window), nullptr);
    }

    void aResizeWaitsForTheReading()
    {
        Filled window;
        window.resize(3840, 2160);
        BackingStoreWarmer::warm(&window);
        BackingStoreWarmer::waitFor(&window);
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    void aWindowThatIsNotTopLevelIsLeftAlone()
    {
        QWidget parent;
        auto *child = new QWidget(&parent);
        BackingStoreWarmer::warm(child);
        QVERIFY(child->findChildren<BackingStoreWarmer *>().isEmpty());
    }
};

QTEST_MAIN(BackingStoreWarmerTest)
#include "tst_backingstorewarmer.moc"
