/*
 * Checks sound clips, the login entry and screen lookups against surroundings the test sets up
 * itself. main() writes a description of two screens and starts the application on Qt's offscreen
 * platform with it; the slots that look up screens depend on that exact layout and on the order of
 * the two. The sound and login slots instead build an IsolatedEnvironment of their own and keep it
 * until the slot returns.
 */
#include "Framewright/Shell/InterfaceSound.h"
#include "Framewright/Shell/LoginItem.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Desktop/AutostartEntry.h"
#include "Platform/Screens/DisplayIdentifier.h"
#include "Support/IsolatedEnvironment.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using Sound = InterfaceSound::Sound;

class ShellServicesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void soundsComeFromTheResources()
    {
        // Comes before the preferences file path is asked for, and as the first local it is
        // destroyed last, after the sounds and the preferences they refer to.
        IsolatedEnvironment env;
        PreferencesStore preferences(PreferencesStore::standardFilePath());
        InterfaceSound sounds(preferences);
        const QList<QPair<Sound, QString>> names { { Sound::shutter, "Shutter" }, { Sound::delete_, "Delete" },
            { Sound::recordStart, "RecordStart" }, { Sound::recordPause, "RecordPause" },
            { Sound::recordStop, "RecordStop" } };
        for (const auto &[sound, name] : names) {
            QCOMPARE(InterfaceSound::resourceName(sound), name);
            QVERIFY2(InterfaceSound::resourcePath(sound).endsWith(
                         QLatin1String("/share/lumatrope/Sounds/") + name + QLatin1String(".wav")),
                qPrintable(InterfaceSound::resourcePath(sound)));
            const auto &clip = sounds.clip(sound);
            QVERIFY2(clip && clip->isValid(), qPrintable(name));
            // Compares addresses, not contents, since a second clip loaded from the same file
            // could look equal.
            QCOMPARE(&sounds.clip(sound), &clip); // loaded once
        }
    }

    void loginItemRoundTrips()
    {
        IsolatedEnvironment env;
        QVERIFY(!LoginItem::isOn());
        LoginItem::set(true);
        QVERIFY(LoginItem::isOn());
        const QDateTime written = QFileInfo(AutostartEntry::filePath()).lastModified();
        // Gives a rewrite a later modification time; without the pause it could land on the same
        // timestamp and go unnoticed.
        QTest::qWait(20);
        LoginItem::set(true); // already on: nothing is written
        QCOMPARE(QFileInfo(AutostartEntry::filePath()).lastModified(), written);
        LoginItem::set(false);
        QVERIFY(!LoginItem::isOn());
        QVERIFY(!QFileInfo::exists(AutostartEntry::filePath()));
    }

    void thePointersScreenIsHalfOpen_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("screen");
        QTest::newRow("left screen") << QPoint(10, 10) << "Left";
        // Left covers x 0 to 799 and Right starts at 800, so a lookup that counted the far edge as
        // inside would answer Left here.
        QTest::newRow("right edge of the left screen belongs to the right one") << QPoint(800, 10) << "Right";
        QTest::newRow("last column of the left screen") << QPoint(799, 599) << "Left";
        QTest::newRow("right screen") << QPoint(1500, 300) << "Right";
        // Left ends at y 599 and Right begins at x 800, so this point lies on neither screen,
        // although it is within the height of the taller one.
        QTest::newRow("below the left screen falls back to the primary") << QPoint(10, 600) << "Left";
        QTest::newRow("far away") << QPoint(-5000, -5000) << "Left";
    }

    void thePointersScreenIsHalfOpen()
    {
        QFETCH(QPoint, point);
        QFETCH(QString, screen);
        // Fails early if the offscreen configuration was not picked up, before the names are
        // compared.
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QScreen *found = ScreenHelpers::screenAt(point);
        QVERIFY(found);
        QCOMPARE(found->name(), screen);
    }

    void displayIdentifiersFindTheirScreen()
    {
        for (QScreen *screen : QGuiApplication::screens()) {
            const quint32 id = ScreenHelpers::displayID(screen);
            QCOMPARE(id, displayIdentifier(screen->name()));
            QCOMPARE(ScreenHelpers::screenForDisplayID(id), screen);
        }
        // An identifier is derived from the screen's name, so one can be made for a screen that is
        // not connected; the lookup then gives null, with no fallback to the primary as in
        // screenAt().
        QCOMPARE(ScreenHelpers::screenForDisplayID(displayIdentifier(QStringLiteral("HDMI-9"))), nullptr);
        QScreen *right = QGuiApplication::screens().at(1);
        QCOMPARE(ScreenHelpers::screen(CaptureRegion(ScreenHelpers::displayID(right), QRectF(0, 0, 10, 10))), right);
        QCOMPARE(ScreenHelpers::screen(CaptureRegion(12345, QRectF(0, 0, 10, 10))), nullptr);
    }
};

int main(int argc, char *argv[])
{
    // Two screens side by side, the left one primary and shorter.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [
        {"name": "Left", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 1},
        {"name": "Right", "x": 800, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1}]})");
    file.close();
    // QApplication picks its platform plugin and reads the configuration while it is constructed,
    // so the variable must be set and the file closed before that. QTEST_MAIN would leave no room
    // for these steps.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    QApplication app(argc, argv);
    ShellServicesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_shellservices.moc"
