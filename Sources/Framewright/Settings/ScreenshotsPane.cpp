#include "Framewright/Settings/ScreenshotsPane.h"

#include "Framewright/Settings/PreferenceBinding.h"
#include "Framewright/Settings/SettingsControls.h"
#include "Framewright/Settings/SettingsDesktop.h"
#include "Framewright/Settings/SettingsServices.h"
#include "FramewrightCore/Imaging/ImageFormat.h"
#include "FramewrightCore/Keys/Modifiers.h"
#include "FramewrightCore/Settings/CaptureOptions.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"
#include "FramewrightCore/Settings/StoredValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

using Key = ScreenshotSettings::Key;

QString modifierName(Modifier modifier)
{
    return ModifierKeys::names(modifier).value(0);
}

} // namespace

QString ScreenshotsPane::timerText(qint64 seconds)
{
    return QStringLiteral("%1 %2").arg(seconds).arg(
        seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds"));
}

ScreenshotsPane::PermissionRow ScreenshotsPane::addPermissionRow(
    SettingsSection *section, const QString &title, const QString &subtitle)
{
    auto *holder = new QWidget(this);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    PermissionRow row;
    row.on = new QLabel(QStringLiteral("On"), holder);
    row.on->setForegroundRole(QPalette::PlaceholderText);
    row.allow = new QPushButton(QStringLiteral("Allow…"), holder);
    row.allow->setAccessibleName(title);
    layout->addWidget(row.on);
    layout->addWidget(row.allow);
    section->addRow(title, subtitle, holder);
    return row;
}

ScreenshotsPane::ScreenshotsPane(
    PreferencesStore &preferences, const SettingsServices &services, SettingsSection *searchSection, QWidget *parent)
    : SettingsForm(parent), m_services(services)
{
    using SettingsControls::toggle;

    if (searchSection)
        adoptSection(searchSection);

    SettingsSection *output = addSection(QStringLiteral("Output"));
    QList<SettingsControls::Choice> formats;
    for (ImageFormat format : ImageFormats::allCases())
        formats.append({ ImageFormats::title(format), ImageFormats::rawValue(format) });
    output->addRow(QStringLiteral("Format"), QStringLiteral("For saved files. The Library keeps a lossless copy."),
        SettingsControls::picker(preferences, Key::format, formats, 0, this));
    output->addRow(QStringLiteral("Convert to sRGB"),
        QStringLiteral("Colours look the same on other screens and on the web."),
        toggle(preferences, Key::convertToSRGB, false, this));
    output->addRow(QStringLiteral("Scale HiDPI screenshots to 1x"),
        QStringLiteral("Half the pixels each way: the size things look on screen."),
        toggle(preferences, Key::retinaAt1x, false, this));
    output->addRow(QStringLiteral("Add a 1 px border"),
        QStringLiteral("A light grey edge, so a white capture stands out on a white page."),
        toggle(preferences, Key::border, false, this));

    SettingsSection *capture = addSection(QStringLiteral("Capture"));
    capture->addRow(QStringLiteral("Freeze the screen while selecting"),
        QStringLiteral("Menus, tooltips and anything moving hold still while you draw the frame."),
        toggle(preferences, Key::freezeScreen, false, this));
    const QString ctrl = modifierName(Modifier::ctrl);
    capture->addRow(QStringLiteral("Always snap the frame to what's inside"),
        QStringLiteral("Hold %1 while you select and the frame tightens to the object, or a click takes it whole. On, "
                       "it snaps without %1, and %1 keeps the frame as you drew it.")
            .arg(ctrl),
        toggle(preferences, Key::snapToObjects, false, this));
    capture->addRow(
        QStringLiteral("Capture cursor"), {}, toggle(preferences, QStringLiteral("captureCursor"), false, this));
    const SettingsControls::Stepper timer
        = SettingsControls::stepper(preferences, QStringLiteral("selfTimerSeconds"), 1, 30, 3, &timerText, this);
    timer.spinBox->setAccessibleName(QStringLiteral("Self-timer delay"));
    capture->addRow(QStringLiteral("Self-timer delay"), {}, timer.spinBox->parentWidget());

    SettingsSection *window = addSection(QStringLiteral("Window screenshots"));
    window->addRow(QStringLiteral("Window shadow"),
        QStringLiteral("The soft shadow the desktop draws under every window."),
        toggle(preferences, Key::windowShadow, true, this));
    window->addRow(QStringLiteral("Background"),
        QStringLiteral("Hold %1 when you click the window for the other.").arg(modifierName(Modifier::shift)),
        SettingsControls::picker(preferences, Key::windowBackground,
            SettingsControls::choices<WindowBackground>({ { WindowBackground::wallpaper, QStringLiteral("Wallpaper") },
                { WindowBackground::transparent, QStringLiteral("Transparent") } }),
            0, this));
    SettingsRow *padding = window->addRow(QStringLiteral("Padding"), {},
        SettingsControls::picker(preferences, Key::windowPadding,
            SettingsControls::choices<WindowPadding>({ { WindowPadding::none, QStringLiteral("None") },
                { WindowPadding::small, QStringLiteral("Small") }, { WindowPadding::medium, QStringLiteral("Medium") },
                { WindowPadding::large, QStringLiteral("Large") } }),
            2, this));
    auto *background = new PreferenceBinding(preferences, Key::windowBackground, this);
    const auto followBackground = [padding, background] {
        padding->setVisible(
            StoredValues::option<WindowBackground>(background->value()).value_or(WindowBackground::wallpaper)
            == WindowBackground::wallpaper);
    };
    followBackground();
    connect(background, &PreferenceBinding::changed, this, followBackground);

    SettingsSection *selecting = addSection(QStringLiteral("While selecting"));
    selecting->addRow(QStringLiteral("Show magnifier"), QStringLiteral("A loupe at the pointer for the last pixel."),
        toggle(preferences, QStringLiteral("overlayMagnifier"), true, this));
    selecting->addRow(QStringLiteral("Show rule-of-thirds grid"),
        QStringLiteral("Guides inside the frame while you drag."),
        toggle(preferences, QStringLiteral("overlayThirdsGrid"), true, this));

    SettingsSection *permissions = addSection(QStringLiteral("Permissions"));
    m_screenRecording = addPermissionRow(
        permissions, QStringLiteral("Screen Recording"), QStringLiteral("Needed to capture anything."));
    m_accessibility = addPermissionRow(permissions, QStringLiteral("Accessibility"),
        QStringLiteral("Optional. Lets Auto Scroll move the page for you."));
    connect(m_screenRecording.allow, &QPushButton::clicked, this,
        [this] { Q_EMIT permissionWindowWanted(PermissionKind::screenRecording); });
    connect(m_accessibility.allow, &QPushButton::clicked, this,
        [this] { Q_EMIT permissionWindowWanted(PermissionKind::accessibility); });
    refreshPermissions();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshPermissions();
    });
    finish();
}

void ScreenshotsPane::refreshPermissions()
{
    const auto granted
        = [this](PermissionKind kind) { return m_services.desktop && m_services.desktop->isGranted(kind); };
    const bool screen = granted(PermissionKind::screenRecording);
    m_screenRecording.on->setVisible(screen);
    m_screenRecording.allow->setVisible(!screen);
    const bool accessibility = granted(PermissionKind::accessibility);
    m_accessibility.on->setVisible(accessibility);
    m_accessibility.allow->setVisible(!accessibility);
}
