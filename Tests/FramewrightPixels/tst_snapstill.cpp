#include "FramewrightPixels/ObjectSnap/SnapStill.h"

#include "SnapCanvas.h"
#include "Support/CardPicture.h"

#include <QTest>

#include <thread>
#include <vector>

// A still shared by the searches of a selection view: it answers as the plain search does, from any
// thread, also when searches run side by side.
class SnapStillTest : public QObject
{
    Q_OBJECT

private:
    const QRect m_card { 120, 80, 240, 160 };

    QImage picture() const { return CardPicture::picture(QSize(640, 400), m_card); }

private Q_SLOTS:
    void answersAsTheSearchDoes()
    {
        const std::shared_ptr<const ObjectSnap::SnapStill> still = ObjectSnap::SnapStill::make(picture(), 1);
        QVERIFY(still);
        QCOMPARE(still->limits(), ObjectSnap::SearchLimits::forSelection(640, 400, 1));
        const QPoint rest = CardPicture::restingPointIn(m_card);
        const PixelRect card { m_card.left(), m_card.top(), m_card.right() + 1, m_card.bottom() + 1 };
        QCOMPARE(still->object(rest.x(), rest.y()), std::optional<PixelRect>(card));
        QCOMPARE(still->object(-1, 10), std::optional<PixelRect>());
        QCOMPARE(still->object(640, 10), std::optional<PixelRect>());
        // A drawn area with page around the card is trimmed to the card.
        QCOMPARE(still->trim({ 60, 40, 420, 300 }, 13), std::optional<PixelRect>(card));
        // The grid's pixels per point set the limits.
        QCOMPARE(ObjectSnap::SnapStill::make(picture(), 2)->limits().minimumSide, 24);
    }

    void anImageWithoutPixelsMakesNoStill()
    {
        QVERIFY(!ObjectSnap::SnapStill::make(QImage(), 1));
        QVERIFY(!ObjectSnap::SnapStill::make(QImage(0, 10, QImage::Format_RGB32), 1));
    }

    void searchesSideBySideGiveTheSameAnswers()
    {
        QImage image = picture();
        QRandomGenerator random(7);
        QList<QPoint> points;
        for (int i = 0; i < 200; ++i)
            points.append(QPoint(random.bounded(image.width()), random.bounded(image.height())));
        const std::optional<PixelGrid> grid = PixelGrid::fromImage(image);
        QVERIFY(grid);
        const ObjectSnap::SearchLimits limits = ObjectSnap::SearchLimits::forSelection(640, 400, 1);
        std::vector<std::optional<PixelRect>> expected;
        for (const QPoint &p : std::as_const(points))
            expected.push_back(ObjectSnap::object(p.x(), p.y(), *grid, ObjectSnap::objectLevels, limits));

        const std::shared_ptr<const ObjectSnap::SnapStill> still = ObjectSnap::SnapStill::make(image, 1);
        // Four threads at once, each taking every fourth point.
        std::vector<std::optional<PixelRect>> answers(size_t(points.size()));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (qsizetype i = t; i < points.size(); i += 4)
                    answers[size_t(i)] = still->object(points[i].x(), points[i].y());
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QVERIFY(answers == expected);
    }
};

QTEST_GUILESS_MAIN(SnapStillTest)
#include "tst_snapstill.moc"
