#include "Framewright/Design/ToolbarLook.h"
#include "Framewright/Design/ToolbarLookSetting.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/IsolatedEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

class ToolbarLookTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_env;
    std::unique_ptr<PreferencesStore> m_preferences;

    // A main window with a toolbar above its content, shown.
    struct Window
    {
        QMainWindow window;
        QToolBar *toolbar = nullptr;
        QWidget *content = nullptr;
        Window()
        {
            toolbar = window.addToolBar(QStringLiteral("Tools"));
            toolbar->addAction(QStringLiteral("Crop"));
            content = new QWidget;
            content->setMinimumSize(300, 200);
            window.setCentralWidget(content);
            window.show();
        }
    };

    // Sends a press; answers whether it reached the widget.
    static bool press(QWidget *widget, const QPoint &at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {})
    {
        struct Probe : QObject
        {
            bool reached = false;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::MouseButtonPress)
                    reached = true;
                return false;
            }
        } probe;
        widget->installEventFilter(&probe);
        const QPointF global = widget->mapToGlobal(QPointF(at));
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), global, button, button, modifiers);
        QApplication::sendEvent(widget, &event);
        widget->removeEventFilter(&probe);
        return probe.reached;
    }

    static QMenu *openToolbarMenu()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible())
                return menu;
        }
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<IsolatedEnvironment>();
        m_preferences = std::make_unique<PreferencesStore>(PreferencesStore::standardFilePath());
    }
    void cleanup()
    {
        if (QMenu *menu = openToolbarMenu())
            menu->close();
        m_preferences.reset();
        m_env.reset();
    }

    void storedLook_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("look");
        QTest::newRow("absent") << QVariant() << int(ToolbarLook::iconOnly);
        QTest::newRow("empty text") << QVariant(QString()) << int(ToolbarLook::iconOnly);
        QTest::newRow("unknown text") << QVariant(QStringLiteral("IconAndText")) << int(ToolbarLook::iconOnly);
        QTest::newRow("not text") << QVariant(qint64(0)) << int(ToolbarLook::iconOnly);
        QTest::newRow("icon and text") << QVariant(QStringLiteral("iconAndText")) << int(ToolbarLook::iconAndText);
        QTest::newRow("text only") << QVariant(QStringLiteral("textOnly")) << int(ToolbarLook::textOnly);
    }

    void storedLook()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, look);
        QVariantMap view;
        if (stored.isValid())
            view.insert(ToolbarLooks::storedKey, stored);
        QCOMPARE(int(ToolbarLooks::current(view)), look);
    }

    void settingALookStoresItAndTellsEveryone()
    {
        ToolbarLookSetting setting(*m_preferences);
        QSignalSpy changed(&setting, &ToolbarLookSetting::FramewrightToolbarLookDidChange);
        setting.setLook(ToolbarLook::textOnly);
        QCOMPARE(m_preferences->persistentValue(QStringLiteral("toolbarLook")), QVariant(QStringLiteral("textOnly")));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(setting.look(), ToolbarLook::textOnly);
        // A write of the same look changes nothing, so nobody is told.
        setting.setLook(ToolbarLook::textOnly);
        QCOMPARE(changed.size(), 1);
        // A write by someone else (the settings window) is announced too.
        m_preferences->set(QStringLiteral("toolbarLook"), QStringLiteral("iconAndText"));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(setting.look(), ToolbarLook::iconAndText);
    }

    void looksSetTheToolbarsStyle()
    {
        QToolBar toolbar;
        ToolbarLooks::useToolbarLook(&toolbar, ToolbarLook::iconAndText);
        QCOMPARE(toolbar.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        ToolbarLooks::useToolbarLook(&toolbar, ToolbarLook::textOnly);
        QCOMPARE(toolbar.toolButtonStyle(), Qt::ToolButtonIconOnly);
        ToolbarLooks::useToolbarLook(&toolbar, ToolbarLook::iconOnly);
        QCOMPARE(toolbar.toolButtonStyle(), Qt::ToolButtonIconOnly);
        QVERIFY(!toolbar.isMovable());
        QVERIFY(!toolbar.isFloatable());
    }

    void theMenuChecksTheCurrentLook()
    {
        QWidget window;
        ToolbarLookSetting setting(*m_preferences);
        ToolbarLookMenu lookMenu(&window, setting);
        std::unique_ptr<QMenu> menu(lookMenu.buildMenu());
        QCOMPARE(menu->title(), QStringLiteral("Toolbar"));
        const QList<QAction *> items = menu->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0]->text(), QStringLiteral("Icon and Text"));
        QCOMPARE(items[1]->text(), QStringLiteral("Icon Only"));
        QCOMPARE(items[2]->text(), QStringLiteral("Text Only"));
        QVERIFY(items[1]->isChecked());
        QVERIFY(!items[0]->isChecked());

        items[2]->trigger();
        QCOMPARE(ToolbarLooks::current(m_preferences->completeView()), ToolbarLook::textOnly);
        std::unique_ptr<QMenu> again(lookMenu.buildMenu());
        QVERIFY(again->actions()[2]->isChecked());

        QAction stray(QStringLiteral("stray"));
        stray.setData(QStringLiteral("bogus"));
        lookMenu.choose(&stray);
        QCOMPARE(ToolbarLooks::current(m_preferences->completeView()), ToolbarLook::textOnly);
    }

    void aContextClickOnTheToolbarStripOpensTheMenu()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        ToolbarLookSetting setting(*m_preferences);
        ToolbarLookMenu lookMenu(&w.window, setting);
        const QPoint onToolbar = w.toolbar->rect().center();
        QVERIFY(lookMenu.isOnToolbarStrip(w.toolbar->mapTo(&w.window, onToolbar)));
        QVERIFY(!lookMenu.isOnToolbarStrip(w.content->mapTo(&w.window, w.content->rect().center())));

        QVERIFY(!press(w.toolbar, onToolbar, Qt::RightButton)); // swallowed
        QMenu *menu = openToolbarMenu();
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("Toolbar"));
        menu->close();

        // Super-click counts as a context click; a plain click and clicks on the content pass on.
        QVERIFY(!press(w.toolbar, onToolbar, Qt::LeftButton, Qt::MetaModifier));
        QTRY_VERIFY(openToolbarMenu());
        openToolbarMenu()->close();
        QVERIFY(press(w.toolbar, onToolbar, Qt::LeftButton));
        QVERIFY(press(w.content, w.content->rect().center(), Qt::RightButton));
        QVERIFY(!openToolbarMenu());

        lookMenu.invalidate();
        QVERIFY(press(w.toolbar, onToolbar, Qt::RightButton));
    }
};

QTEST_MAIN(ToolbarLookTest)
#include "tst_toolbarlook.moc"
