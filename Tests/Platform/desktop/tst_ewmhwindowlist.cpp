/*
 * Shows real windows under a running window manager and checks what the window list reports about
 * them: geometry, title, process, stacking, focus, layer and opacity. One list object serves the
 * three tests, and two helpers ask it afresh on each call, matching by window id. The window
 * manager applies requests in its own time, so conditions that depend on it are polled with the
 * QTRY macros.
 */
#include "Platform/X11/Windows/EwmhWindowList.h"
#include "Support/PatternWindow.h"

#include <QCoreApplication>
#include <QTest>

namespace {

std::optional<WindowInfo> listed(WindowList &list, const QWindow &w)
{
    for (const WindowInfo &info : list.windows()) {
        if (info.id == quint32(w.winId()))
            return info;
    }
    return std::nullopt;
}

qsizetype position(WindowList &list, const QWindow &w)
{
    const QList<WindowInfo> all = list.windows();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].id == quint32(w.winId()))
            return i;
    }
    // A window off the list sorts before every listed one, so callers that compare positions must
    // first rule out -1.
    return -1;
}

} // namespace

class EwmhWindowListTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EwmhWindowList> m_list;

private Q_SLOTS:
    void initTestCase()
    {
        m_list = EwmhWindowList::create();
        QVERIFY(m_list);
    }

    void describesOurWindows()
    {
        PatternWindow framed(PatternWindow::solid(QSize(240, 160), Qt::gray));
        framed.setFlags(Qt::Window); // with the window manager's decorations
        framed.setTitle(QStringLiteral("Größe — Framed"));
        framed.setPosition(200, 200);
        framed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&framed));
        QTRY_VERIFY(listed(*m_list, framed).has_value());
        QTRY_COMPARE(listed(*m_list, framed)->client.size(), QSize(240, 160));
        // Copied once the size has settled, so the checks on frame and client below compare
        // rectangles from one snapshot.
        const WindowInfo info = *listed(*m_list, framed);
        QCOMPARE(info.title, QStringLiteral("Größe — Framed"));
        QCOMPARE(info.pid, qint32(QCoreApplication::applicationPid()));
        QCOMPARE(info.layer, 0);
        QCOMPARE(info.alpha, 1.0);
        QVERIFY(!info.instanceName.isEmpty());
        QVERIFY(!info.className.isEmpty());
        QTRY_COMPARE(listed(*m_list, framed)->client.topLeft(), framed.mapToGlobal(QPoint(0, 0)));
        // openbox draws a title bar: the frame reaches above the client.
        QVERIFY(info.frame.contains(info.client));
        QVERIFY(info.frame.top() < info.client.top());
    }

    void frontToBackAndFocus()
    {
        PatternWindow back(PatternWindow::solid(QSize(100, 100), Qt::red));
        PatternWindow front(PatternWindow::solid(QSize(100, 100), Qt::blue));
        back.setFlags(Qt::Window);
        front.setFlags(Qt::Window);
        back.show();
        QVERIFY(QTest::qWaitForWindowExposed(&back));
        front.show();
        QVERIFY(QTest::qWaitForWindowExposed(&front));
        front.requestActivate();
        // Without this wait a front window not yet listed would pass the next check, because -1 is
        // less than 0.
        QTRY_VERIFY(position(*m_list, front) >= 0 && position(*m_list, back) >= 0);
        QTRY_VERIFY(position(*m_list, front) < position(*m_list, back));
        QTRY_COMPARE(m_list->activeWindow(), quint32(front.winId()));

        // Swapping the order shows that the list follows restacking, not the order in which the
        // windows were shown.
        back.raise();
        back.requestActivate();
        QTRY_VERIFY(position(*m_list, back) < position(*m_list, front));
        QTRY_COMPARE(m_list->activeWindow(), quint32(back.winId()));
    }

    void stateAndOpacity()
    {
        PatternWindow above(PatternWindow::solid(QSize(80, 80), Qt::green), Qt::WindowStaysOnTopHint);
        above.setOpacity(0.5);
        above.show();
        QVERIFY(QTest::qWaitForWindowExposed(&above));
        QTRY_VERIFY(listed(*m_list, above).has_value());
        // A window kept on top reports layer 3, where the plain framed window above reports 0.
        QTRY_COMPARE(listed(*m_list, above)->layer, 3);
        // The opacity may be rounded on its way through the server, so a value within 0.01 of a
        // half passes.
        QVERIFY(qAbs(listed(*m_list, above)->alpha - 0.5) < 0.01);

        // Minimised and hidden windows are off the list.
        above.showMinimized();
        QTRY_VERIFY(!listed(*m_list, above).has_value());
        above.showNormal();
        QTRY_VERIFY(listed(*m_list, above).has_value());
        above.hide();
        QTRY_VERIFY(!listed(*m_list, above).has_value());
    }
};

QTEST_MAIN(EwmhWindowListTest)
#include "tst_ewmhwindowlist.moc"
