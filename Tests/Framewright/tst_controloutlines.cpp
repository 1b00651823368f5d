/*
 * Measures whether the edges of check boxes, switches, radio buttons and sliders contrast enough
 * with their background under ControlOutlineStyle. One test compares the chosen outline colour
 * with the palette's surfaces; another renders real controls and measures their pixels. A last
 * test applies plain Fusion to a dark check box and expects a failure, which shows that the
 * measure can detect one. The style is installed once for the whole application, and the palette
 * is application-wide too, so cleanup() puts the original back after every test.
 */
#include "Framewright/Design/ControlOutlines.h"
#include "Framewright/Settings/AppearanceController.h"
#include "Framewright/Settings/SettingsControls.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/ControlEdges.h"
#include "Support/IsolatedEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Goes through the test table as an int and is cast back in paintedEdgesStandOut().
enum class Kind { checkBox, checkedBox, settingsSwitch, radioButton, slider };

QPalette appearance(const QString &name)
{
    if (name == QLatin1String("dark"))
        return AppearanceController::darkPalette();
    if (name == QLatin1String("light"))
        return AppearanceController::lightPalette();
    // The desktop's own, where no appearance is chosen and no desktop palette is given.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    // The palette is returned by value, so the temporary style can be destroyed here.
    return fusion->standardPalette();
}

} // namespace

// Every control's edge stands out 3 : 1 from what lies around it, in both appearances: the colour
// chosen for it, and the pixels a control paints with it.
class ControlOutlinesTest : public QObject
{
    Q_OBJECT

    QPalette m_original;

    static void addAppearances()
    {
        QTest::addColumn<QString>("appearance");
        for (const char *name : { "light", "dark", "desktop" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // The control of the kind on a plate of the ground colour, laid out as a settings row lays it.
    static QWidget *make(Kind kind, QPalette::ColorRole ground, PreferencesStore &preferences)
    {
        // Has no parent, so the caller owns it. Adding the control to the layout makes it a child
        // of the plate, and it is deleted along with it.
        auto *plate = new QWidget;
        // Makes the plate paint itself in the ground role, the colour that the control's edge is
        // measured against.
        plate->setAutoFillBackground(true);
        plate->setBackgroundRole(ground);
        auto *layout = new QVBoxLayout(plate);
        layout->setContentsMargins(12, 12, 12, 12);
        QWidget *control = nullptr;
        switch (kind) {
        case Kind::checkBox:
            control = new QCheckBox(QStringLiteral("Show cursor"));
            break;
        case Kind::checkedBox: {
            auto *box = new QCheckBox(QStringLiteral("Play sounds"));
            box->setChecked(true);
            control = box;
            break;
        }
        case Kind::settingsSwitch:
            control = SettingsControls::toggle(preferences, QStringLiteral("playSounds"), false, nullptr);
            break;
        case Kind::radioButton:
            control = new QRadioButton(QStringLiteral("PNG"));
            break;
        case Kind::slider: {
            auto *slider = new QSlider(Qt::Horizontal);
            slider->setRange(0, 10);
            // 3 out of 10 keeps the handle away from both ends, with groove visible on either
            // side.
            slider->setValue(3);
            control = slider;
            break;
        }
        }
        // The tests find the control again by this name, whatever its class.
        control->setObjectName(QStringLiteral("control"));
        layout->addWidget(control);
        plate->resize(240, 60);
        // The plate is not shown here, so polishing and layout, which normally come with showing,
        // are forced. Without them the control might not yet have its final place and size.
        plate->ensurePolished();
        layout->activate();
        return plate;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Taken before the style is installed, so that cleanup() restores the palette the
        // application started with.
        m_original = QApplication::palette();
        ControlOutlineStyle::install();
        ControlOutlineStyle::install(); // once is enough; a second call changes nothing
        // The cast gives null if the application's style is of another class.
        QVERIFY(qobject_cast<ControlOutlineStyle *>(QApplication::style()));
    }

    void cleanup() { QApplication::setPalette(m_original); }

    void colourReachesTheFloorOnEverySurface_data() { addAppearances(); }
    void colourReachesTheFloorOnEverySurface()
    {
        QFETCH(QString, appearance);
        // The :: is needed: QFETCH has just declared a local variable called appearance, which
        // hides the function of that name.
        const QPalette palette = ::appearance(appearance);
        const QColor edge = ControlOutlineStyle::outline(palette);
        // A single edge colour has to reach the floor on all four surfaces, so the hardest of them
        // decides.
        for (QPalette::ColorRole ground :
            { QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button })
            QVERIFY2(ControlContrast::ratio(edge, palette.color(ground)) >= ControlOutlineStyle::floor,
                qPrintable(QStringLiteral("%1 on role %2: %3")
                               .arg(edge.name())
                               .arg(int(ground))
                               .arg(ControlContrast::ratio(edge, palette.color(ground)))));
    }

    void paintedEdgesStandOut_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("ground");
        const std::pair<const char *, Kind> kinds[] = { { "check box", Kind::checkBox },
            { "checked box", Kind::checkedBox }, { "switch", Kind::settingsSwitch },
            { "radio button", Kind::radioButton }, { "slider", Kind::slider } };
        const std::pair<const char *, QPalette::ColorRole> grounds[]
            = { { "window", QPalette::Window }, { "grouped rows", QPalette::Base } };
        // Three appearances, five kinds and two grounds make 30 rows. Each row carries the
        // finished palette, while kind and ground are stored as ints.
        for (const char *name : { "light", "dark", "desktop" }) {
            for (const auto &[kindName, kind] : kinds) {
                for (const auto &[groundName, ground] : grounds)
                    QTest::addRow("%s %s on %s", name, kindName, groundName)
                        << appearance(QString::fromLatin1(name)) << int(kind) << int(ground);
            }
        }
    }

    void paintedEdgesStandOut()
    {
        QFETCH(QPalette, palette);
        QFETCH(int, kind);
        QFETCH(int, ground);
        // Set before the plate is made, so that the controls are created and polished with this
        // palette.
        QApplication::setPalette(palette);
        IsolatedEnvironment isolated;
        PreferencesStore preferences(isolated.configHome() + QStringLiteral("/preferences.json"));
        // Declared after preferences and so destroyed before it, which matters for the switch that
        // is built on the store.
        std::unique_ptr<QWidget> plate(make(Kind(kind), QPalette::ColorRole(ground), preferences));
        const QImage picture = ControlEdges::render(plate.get());
        const QWidget *control = plate->findChild<QWidget *>(QStringLiteral("control"));
        QVERIFY(control);
        const double measured = ControlEdges::contrast(control, plate.get(), picture);
        QVERIFY2(measured >= 3.0, qPrintable(QStringLiteral("%1:1").arg(measured)));
        // Besides the one control's ratio, the check over the whole plate must report nothing.
        QVERIFY(ControlEdges::findings(plate.get(), picture).isEmpty());
    }

    // The measure sees the fault it is there for: Fusion's own edge of a dark check box.
    void fusionsOwnDarkBoxIsCaught()
    {
        QApplication::setPalette(AppearanceController::darkPalette());
        IsolatedEnvironment isolated;
        PreferencesStore preferences(isolated.configHome() + QStringLiteral("/preferences.json"));
        // The style outlives the widgets that use it.
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
        std::unique_ptr<QWidget> plate(make(Kind::checkBox, QPalette::Base, preferences));
        // A style set on a widget does not pass to its children, so it is given to them one by
        // one. setStyle() does not take ownership either; the unique_ptr keeps it.
        const auto children = plate->findChildren<QWidget *>();
        for (QWidget *child : children)
            child->setStyle(fusion.get());
        const QImage picture = ControlEdges::render(plate.get());
        const QWidget *control = plate->findChild<QWidget *>(QStringLiteral("control"));
        // Under 1.5 is less than half of the 3.0 asked for above, so this is a clear failure and
        // not a borderline one. The plate holds one control, hence exactly one finding.
        QVERIFY(ControlEdges::contrast(control, plate.get(), picture) < 1.5);
        QCOMPARE(ControlEdges::findings(plate.get(), picture).size(), 1);
    }
};

QTEST_MAIN(ControlOutlinesTest)
#include "tst_controloutlines.moc"
