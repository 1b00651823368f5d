#include "CaptureFakes.h"
#include "Framewright/Capture/ScreenContentList.h"

#include <QTest>

class ScreenContentListTest : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<FakeContentSource> m_source;
    std::unique_ptr<ScreenContentList> m_list;
    bool m_permission = true;

private Q_SLOTS:
    void init()
    {
        m_source = std::make_shared<FakeContentSource>();
        m_source->content.displays = fakeScreens();
        m_source->content.windows = { fakeWindow(11, QRect(0, 0, 100, 100), 5) };
        m_permission = true;
        m_list = std::make_unique<ScreenContentList>(m_source, [this] { return m_permission; });
    }

    void coverage_data()
    {
        QTest::addColumn<QList<quint32>>("displays");
        QTest::addColumn<QSet<quint32>>("windows");
        QTest::addColumn<bool>("cached");
        const quint32 main = displayIdentifier("main");
        QTest::newRow("nothing asked") << QList<quint32> {} << QSet<quint32> {} << true;
        QTest::newRow("known display") << QList<quint32> { main } << QSet<quint32> {} << true;
        QTest::newRow("known display and window") << QList<quint32> { main } << QSet<quint32> { 11 } << true;
        QTest::newRow("new display") << QList<quint32> { main, 99u } << QSet<quint32> {} << false;
        QTest::newRow("new window") << QList<quint32> { main } << QSet<quint32> { 11, 12 } << false;
    }
    void coverage()
    {
        QFETCH(QList<quint32>, displays);
        QFETCH(QSet<quint32>, windows);
        QFETCH(bool, cached);
        QVERIFY(m_list->current({}, {}).ok()); // fills the cache
        QCOMPARE(m_source->fetches, 1);
        QVERIFY(m_list->current(displays, windows).ok());
        QCOMPARE(m_source->fetches, cached ? 1 : 2);
    }

    void freshAnswersAreCachedFailuresAreNot()
    {
        // A panel that appeared since: the window is fetched afresh and then known.
        QVERIFY(m_list->current({}, {}).ok());
        m_source->content.windows.append(fakeWindow(12, QRect(0, 0, 50, 50), 1));
        QCOMPARE(m_list->current({}, { 12 }).value().windows.size(), 2);
        QCOMPARE(m_list->current({}, { 12 }).value().windows.size(), 2);
        QCOMPARE(m_source->fetches, 2);

        m_source->failure = CaptureError::fromGrab(GrabError::NoDisplay);
        const auto failed = m_list->current({}, { 13 });
        QVERIFY(!failed.ok());
        QVERIFY(failed.error().isAccessDenial());
        QCOMPARE(m_list->content()->windows.size(), 2);
        // However old, the cache answers an empty request.
        QVERIFY(m_list->current({}, {}).ok());

        // A fresh request for a window capture is not cached.
        m_source->failure.reset();
        m_source->content.windows.clear();
        QVERIFY(m_list->fresh().value().windows.isEmpty());
        QCOMPARE(m_list->content()->windows.size(), 2);
    }

    void burstOfRefreshesMakesOneRequest()
    {
        for (int i = 0; i < 20; ++i)
            m_list->refreshSoon();
        QVERIFY(m_list->refreshPending());
        QCOMPARE(m_source->fetches, 0);
        QTRY_COMPARE(m_source->fetches, 1);
        QVERIFY(m_list->content().has_value());
        QVERIFY(!m_list->refreshPending()); // nothing else is waiting to ask
    }

    void refreshKeepsTheOldAnswerOnFailure()
    {
        QVERIFY(m_list->current({}, {}).ok());
        m_source->failure = CaptureError(CaptureServiceError::missingImage);
        m_list->refreshSoon();
        QTRY_COMPARE(m_source->fetches, 2);
        QVERIFY(m_list->content().has_value());
    }

    void withoutPermissionNothingIsAsked()
    {
        m_permission = false;
        m_list->refreshSoon();
        QTRY_VERIFY(!m_list->refreshPending());
        QCOMPARE(m_source->fetches, 0);
        // A capture still asks, and learns the answer.
        QVERIFY(m_list->current({ displayIdentifier("main") }, {}).ok());
        QCOMPARE(m_source->fetches, 1);
    }

    void screenChangeDropsTheAnswer()
    {
        QVERIFY(m_list->current({}, {}).ok());
        m_list->screenConfigurationChanged();
        QVERIFY(!m_list->content().has_value());
        QVERIFY(m_list->refreshPending());
        // A capture for the display that was just connected does not use what was dropped.
        m_source->content.displays.append(
            fakeScreen("new", QRect(0, 900, 800, 600), QRect(0, 900, 800, 600), 1, QRectF(0, -600, 800, 600), false));
        QCOMPARE(m_list->current({ displayIdentifier("new") }, {}).value().displays.size(), 3);
        QCOMPARE(m_source->fetches, 2);
        QTRY_COMPARE(m_source->fetches, 3); // the scheduled refresh still runs
    }
};

QTEST_MAIN(ScreenContentListTest)
#include "tst_screencontentlist.moc"
