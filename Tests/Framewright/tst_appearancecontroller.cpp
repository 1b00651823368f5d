/*
 * Checks how the appearance choice and the desktop's preference become the application's palette.
 * The choice is tested first as a pure function, then through a controller that applies it to the
 * running application and follows a preferences store. The last test covers how portal values and
 * theme names are read as a desktop preference. The palette is shared by the whole process, so the
 * original is taken before a controller changes it.
 */
#include "Framewright/Settings/AppearanceController.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/IsolatedEnvironment.h"

#include <QApplication>
#include <QTest>

namespace {

// Lightness runs from 0 to 255, so 128 splits the range in half.
bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

// The palette the application gets from the appearance choice and the desktop's preference.
class AppearanceControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paletteFor()
    {
        const QPalette original = AppearanceController::lightPalette();
        using P = ColorScheme::Preference;
        // An explicit choice wins over the opposite wish of the desktop; only "system" looks at
        // the desktop, and without a preference it returns the original palette unchanged.
        QVERIFY(isDark(AppearanceController::paletteFor(AppAppearance::dark, P::light, original)));
        QVERIFY(!isDark(AppearanceController::paletteFor(AppAppearance::light, P::dark, original)));
        QVERIFY(isDark(AppearanceController::paletteFor(AppAppearance::system, P::dark, original)));
        QCOMPARE(AppearanceController::paletteFor(AppAppearance::system, P::none, original), original);
        // A desktop that prefers light windows while the application started dark gets light ones.
        QVERIFY(!isDark(
            AppearanceController::paletteFor(AppAppearance::system, P::light, AppearanceController::darkPalette())));
    }

    void appliesAtOnceAndOnEveryChange()
    {
        IsolatedEnvironment isolated;
        PreferencesStore preferences(isolated.configHome() + QStringLiteral("/preferences.json"));
        // Captured by reference below, so the controller reads the current value. Each later
        // change is followed by setting the preference, which makes it read again.
        ColorScheme::Preference desktop = ColorScheme::Preference::none;
        const QPalette original = QGuiApplication::palette();
        AppearanceController controller(preferences, [&desktop] { return desktop; });

        controller.apply();
        QCOMPARE(QGuiApplication::palette(), original); // nothing stored: the desktop's own
        // From here on a changed preference reaches the palette without another apply().
        controller.follow();
        preferences.set(QStringLiteral("appearance"), QStringLiteral("dark"));
        QVERIFY(isDark(QGuiApplication::palette()));
        preferences.set(QStringLiteral("appearance"), QStringLiteral("light"));
        QVERIFY(!isDark(QGuiApplication::palette()));
        desktop = ColorScheme::Preference::dark;
        preferences.set(QStringLiteral("appearance"), QStringLiteral("system"));
        QVERIFY(isDark(QGuiApplication::palette()));
        desktop = ColorScheme::Preference::none;
        // An unknown stored word acts like "system": with no desktop preference the original
        // window colour returns.
        preferences.set(QStringLiteral("appearance"), QStringLiteral("anything"));
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), original.color(QPalette::Window));
    }

    void desktopPreference()
    {
        using P = ColorScheme::Preference;
        QCOMPARE(ColorScheme::fromPortalValue(0), P::none);
        QCOMPARE(ColorScheme::fromPortalValue(1), P::dark);
        QCOMPARE(ColorScheme::fromPortalValue(2), P::light);
        // Values other than 1 and 2 count as no preference.
        QCOMPARE(ColorScheme::fromPortalValue(7), P::none);
        QCOMPARE(ColorScheme::fromThemeName(QStringLiteral("Adwaita:dark")), P::dark);
        // The dark ending is found after a hyphen as well as a colon, and whatever its case. A
        // plain name means no preference, not light.
        QCOMPARE(ColorScheme::fromThemeName(QStringLiteral("Arc-Dark")), P::dark);
        QCOMPARE(ColorScheme::fromThemeName(QStringLiteral("Adwaita")), P::none);
        QCOMPARE(ColorScheme::fromThemeName(QString()), P::none);
    }
};

QTEST_MAIN(AppearanceControllerTest)
#include "tst_appearancecontroller.moc"
