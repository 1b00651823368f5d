#include "Framewright/Design/HUDButton.h"
#include "Framewright/Design/HUDPanel.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

namespace {

// Whether the window manager lists a hint among those it supports.
bool windowManagerSupports(const QByteArray &atom)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED") });
    xprop.waitForFinished(10000);
    const QString output = QString::fromLatin1(xprop.readAllStandardOutput());
    return output.split(QRegularExpression(QStringLiteral("[\\s,=]+"))).contains(QString::fromLatin1(atom));
}

// On every workspace, out of taskbars and pagers, above others. A window manager that has no sticky
// state (openbox) keeps a window on every workspace through _NET_WM_DESKTOP alone.
bool hasFloatingHints(quint32 window)
{
    static const bool sticky = windowManagerSupports("_NET_WM_STATE_STICKY");
    const QByteArrayList state = FloatingWindowHints::netWmState(window);
    return (!sticky || state.contains("_NET_WM_STATE_STICKY")) && state.contains("_NET_WM_STATE_SKIP_TASKBAR")
        && state.contains("_NET_WM_STATE_SKIP_PAGER") && state.contains("_NET_WM_STATE_ABOVE")
        && FloatingWindowHints::netWmDesktop(window) == 0xFFFFFFFFu;
}

void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
}

} // namespace

// Glass panels on a real X server; translucent only where a compositor runs, so run with and without
// one (FW_COMPOSITOR=1).
class HUDPanelDesktopTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QLineEdit> m_editor;

    // An ordinary window that holds the keyboard, as the user's frontmost application would.
    void showFocusedWindow()
    {
        m_editor = std::make_unique<QLineEdit>();
        m_editor->setGeometry(200, 300, 400, 60);
        m_editor->show();
        QVERIFY(QTest::qWaitForWindowActive(m_editor.get()));
        QTRY_COMPARE(FloatingWindowHints::activeWindow(), std::optional<quint32>(quint32(m_editor->winId())));
    }

private Q_SLOTS:
    void init() { showFocusedWindow(); }
    void cleanup()
    {
        m_editor.reset();
        QCOMPARE(HUDPanel::livePanels().size(), 0);
    }

    void aPanelNeverTakesTheFocus()
    {
        auto *button = new HUDButton(QStringLiteral("Press"));
        int presses = 0;
        connect(button, &HUDButton::clicked, this, [&] { ++presses; });
        HUDPanel panel(button, HUDPanel::floating);
        panel.move(700, 100);
        panel.showAndFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Once the window manager has managed the panel it has made its focus decision too.
        QTRY_VERIFY(hasFloatingHints(quint32(panel.winId())));
        QCOMPARE(FloatingWindowHints::activeWindow(), std::optional<quint32>(quint32(m_editor->winId())));
        QCOMPARE(QGuiApplication::focusWindow(), m_editor->windowHandle());

        // A click on the panel presses its button and leaves the keyboard where it was.
        const QPoint centre = panel.mapToGlobal(panel.rect().center());
        xdotool({ QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
            QStringLiteral("click"), QStringLiteral("1") });
        QTRY_COMPARE(presses, 1);
        QCOMPARE(FloatingWindowHints::activeWindow(), std::optional<quint32>(quint32(m_editor->winId())));
        QCOMPARE(QGuiApplication::focusWindow(), m_editor->windowHandle());
    }

    void aPanelThatAcceptsKeysTakesThemWhenAsked()
    {
        auto *field = new QLineEdit;
        field->setMinimumWidth(200);
        HUDPanel panel(field, HUDPanel::statusBar);
        panel.setAcceptsFocus(true);
        panel.move(700, 400);
        panel.showAndFocus();
        QTRY_COMPARE(QGuiApplication::focusWindow(), panel.windowHandle());
    }

    void hintsSurviveHidingAndShowingAgain()
    {
        HUDPanel panel(new HUDButton(QStringLiteral("x")), HUDPanel::floating);
        panel.showInFront();
        QTRY_VERIFY(hasFloatingHints(quint32(panel.winId())));
        // Hidden and shown again at once, as a panel is around a screen grab.
        for (int round = 0; round < 5; ++round) {
            panel.hidePanel();
            QCoreApplication::processEvents();
            panel.showInFront();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            QTRY_VERIFY(hasFloatingHints(quint32(panel.winId())));
        }
    }

    void translucentExactlyWhereACompositorRuns()
    {
        HUDPanel panel(new HUDButton(QStringLiteral("x")), HUDPanel::floating);
        QCOMPARE(panel.isTranslucent(), FloatingWindowHints::compositorRunning());
    }

    void visibleWindowIDsAfterHideAndDelete()
    {
        auto *first = new HUDPanel(new HUDButton(QStringLiteral("1")), HUDPanel::floating);
        auto *second = new HUDPanel(new HUDButton(QStringLiteral("2")), HUDPanel::aboveFloating);
        first->move(100, 100);
        second->move(300, 100);
        first->showInFront();
        second->showInFront();
        QVERIFY(QTest::qWaitForWindowExposed(first));
        QVERIFY(QTest::qWaitForWindowExposed(second));
        const quint32 firstID = quint32(first->winId());
        const quint32 secondID = quint32(second->winId());
        QCOMPARE(HUDPanel::visibleWindowIDs(), (QSet<quint32> { firstID, secondID }));

        first->hidePanel();
        QCOMPARE(HUDPanel::visibleWindowIDs(), QSet<quint32> { secondID });
        second->close();
        QVERIFY(HUDPanel::visibleWindowIDs().isEmpty());
        QCOMPARE(HUDPanel::livePanels().size(), 2);

        delete first;
        second->showInFront(); // a closed window comes back as a new X window
        QCOMPARE(HUDPanel::visibleWindowIDs(), QSet<quint32> { quint32(second->winId()) });
        delete second;
        QVERIFY(HUDPanel::visibleWindowIDs().isEmpty());
        QVERIFY(HUDPanel::livePanels().isEmpty());
    }
};

QTEST_MAIN(HUDPanelDesktopTest)
#include "tst_hudpanel_desktop.moc"
