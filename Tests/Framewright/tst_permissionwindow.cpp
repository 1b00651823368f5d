#include "Framewright/Permissions/InkButton.h"
#include "Framewright/Permissions/PermissionTexts.h"
#include "Framewright/Permissions/PermissionWindows.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

Q_DECLARE_METATYPE(PermissionKind)

namespace {

QStringList buttonTexts(const QWidget *window)
{
    QStringList texts;
    for (const QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->isVisibleTo(window))
            texts.append(button->text());
    }
    return texts;
}

bool showsText(const QWidget *window, const QString &text)
{
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisibleTo(window))
            return true;
    }
    return false;
}

} // namespace

// The guided permission window: its texts, its once-a-second check and the registry of open windows.
class PermissionWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void texts()
    {
        for (PermissionKind kind : { PermissionKind::screenRecording, PermissionKind::accessibility,
                 PermissionKind::keystrokes, PermissionKind::microphone, PermissionKind::camera }) {
            const PermissionTexts texts = PermissionTexts::missing(kind);
            QCOMPARE(texts.steps.size(), 3);
            // Only where the desktop's settings can grant it does the first step send the user there.
            QCOMPARE(texts.steps.first() == QStringLiteral("Click Open Desktop Settings."),
                PermissionTexts::settingsCanGrant(kind));
            QVERIFY(!texts.text.contains(QLatin1String("Mac")));
            QVERIFY(!texts.text.contains(QLatin1String("macOS")));
        }
        // The real ways to lose the screen on X11: a Wayland session, or a display that refuses us.
        const QStringList screen = PermissionTexts::missing(PermissionKind::screenRecording).steps;
        QVERIFY(screen.at(0).contains(QLatin1String("X11")));
        QVERIFY(screen.at(1).contains(QLatin1String("DISPLAY")));
        QCOMPARE(PermissionTexts::missing(PermissionKind::keystrokes).heading, QStringLiteral("Allow keystrokes"));
        QCOMPARE(PermissionTexts::missing(PermissionKind::accessibility).windowTitle, QStringLiteral("Accessibility"));
        QCOMPARE(PermissionTexts::grantedScreenRecording().heading, QStringLiteral("Screen recording is on"));
    }

    void aGrantClosesTheWindow_data()
    {
        QTest::addColumn<PermissionKind>("kind");
        QTest::newRow("accessibility") << PermissionKind::accessibility;
        QTest::newRow("keystrokes") << PermissionKind::keystrokes;
        QTest::newRow("microphone") << PermissionKind::microphone;
        QTest::newRow("camera") << PermissionKind::camera;
    }

    void aGrantClosesTheWindow()
    {
        QFETCH(PermissionKind, kind);
        bool granted = false;
        PermissionWindows windows([&granted](PermissionKind) { return granted; });
        QList<QWidget *> made;
        QObject::connect(&windows, &PermissionWindows::windowMade, [&made](QWidget *window) { made.append(window); });
        windows.show(kind);
        QPointer<PermissionWindow> window = windows.window(kind);
        QVERIFY(window && window->isVisible());
        QCOMPARE(made.size(), 1);
        QCOMPARE(buttonTexts(window), (QStringList { "Not Now", "Open Desktop Settings" }));
        QVERIFY(showsText(window, PermissionTexts::missing(kind).heading));
        QVERIFY(!windows.windowIDs(kind).isEmpty());

        window->poll();
        QVERIFY(window && window->isVisible());
        granted = true;
        window->poll();
        QTRY_VERIFY(!window); // closed and gone
        QVERIFY(!windows.window(kind));
        QVERIFY(windows.windowIDs(kind).isEmpty());
    }

    void screenRecordingWindowTurnsToReopen()
    {
        bool granted = false;
        PermissionWindows windows([&granted](PermissionKind) { return granted; });
        int reopened = 0;
        windows.onReopen = [&reopened] { ++reopened; };
        windows.show(PermissionKind::screenRecording);
        PermissionWindow *window = windows.window(PermissionKind::screenRecording);
        QVERIFY(!window->granted());
        // No desktop setting grants the screen on X11: no button pretends to, and no list to look in.
        QCOMPARE(buttonTexts(window), QStringList { "Not Now" });
        QVERIFY(showsText(window, PermissionTexts::missing(PermissionKind::screenRecording).steps.first()));
        QVERIFY(!showsText(window, PermissionTexts::listNote()));

        granted = true;
        window->poll();
        QVERIFY(window->isVisible());
        QVERIFY(window->granted());
        QVERIFY(showsText(window, QStringLiteral("Screen recording is on")));
        QVERIFY(!showsText(window, PermissionTexts::listNote()));
        QCOMPARE(buttonTexts(window), (QStringList { "Later", "Reopen Lumatrope" }));
        window->findChild<InkButton *>()->click();
        QCOMPARE(reopened, 1);

        granted = false; // withdrawn while open: back to the steps
        window->poll();
        QVERIFY(!window->granted());
        QVERIFY(showsText(window, PermissionTexts::missing(PermissionKind::screenRecording).steps.first()));
        QCOMPARE(buttonTexts(window), QStringList { "Not Now" });
    }

    void aGrantedScreenRecordingWindowStartsGranted()
    {
        PermissionWindows windows([](PermissionKind) { return true; });
        windows.show(PermissionKind::screenRecording);
        QVERIFY(windows.window(PermissionKind::screenRecording)->granted());
    }

    void oneWindowPerKind()
    {
        PermissionWindows windows([](PermissionKind) { return false; });
        int made = 0;
        QObject::connect(&windows, &PermissionWindows::windowMade, [&made](QWidget *) { ++made; });
        windows.show(PermissionKind::camera);
        PermissionWindow *camera = windows.window(PermissionKind::camera);
        camera->move(camera->pos() + QPoint(40, 30));
        const QPoint moved = camera->pos();
        windows.show(PermissionKind::camera); // brought forward where it is
        QCOMPARE(windows.window(PermissionKind::camera), camera);
        QCOMPARE(camera->pos(), moved);
        windows.show(PermissionKind::microphone);
        QCOMPARE(made, 2);
        QVERIFY(windows.window(PermissionKind::microphone) != camera);

        // "Not Now" closes it; the next show makes a fresh one.
        QPointer<PermissionWindow> closing = camera;
        for (QPushButton *button : camera->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Not Now"))
                button->click();
        }
        QTRY_VERIFY(!closing);
        windows.show(PermissionKind::camera);
        QCOMPARE(made, 3);
    }

    void ensureAsksTheWindowOnlyWhenMissing()
    {
        bool granted = true;
        PermissionWindows windows([&granted](PermissionKind) { return granted; });
        int before = 0;
        QVERIFY(windows.ensure(PermissionKind::microphone, [&before] { ++before; }));
        QCOMPARE(before, 0);
        QVERIFY(!windows.window(PermissionKind::microphone));

        granted = false;
        QVERIFY(!windows.ensure(PermissionKind::camera, [&before, &windows] {
            ++before;
            QVERIFY(!windows.window(PermissionKind::camera)); // runs before the window comes up
        }));
        QCOMPARE(before, 1);
        QVERIFY(windows.window(PermissionKind::camera));
    }

    void inkButtonLook()
    {
        QCOMPARE(InkButton::plateOpacity(true, true), 0.8);
        QCOMPARE(InkButton::plateOpacity(false, true), 0.9);
        QCOMPARE(InkButton::plateOpacity(false, false), 1.0);
        QCOMPARE(InkButton::buttonOpacity(false), 0.45);
        InkButton button(QStringLiteral("Go"));
        QVERIFY(button.sizeHint().width() >= 56);
        QVERIFY(button.sizeHint().height() >= 24);
    }
};

QTEST_MAIN(PermissionWindowTest)
#include "tst_permissionwindow.moc"
