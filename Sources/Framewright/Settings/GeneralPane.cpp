#include "Framewright/Settings/GeneralPane.h"

#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Services/LoginItemSwitch.h"
#include "Framewright/Settings/PreferenceBinding.h"
#include "Framewright/Settings/SettingsControls.h"
#include "Framewright/Settings/SettingsDesktop.h"
#include "Framewright/Settings/SettingsServices.h"
#include "FramewrightCore/Settings/AfterCaptureSettings.h"
#include "FramewrightCore/Settings/AppAppearance.h"
#include "FramewrightCore/Settings/CaptureOptions.h"
#include "FramewrightCore/Settings/DesktopSettings.h"
#include "FramewrightCore/Settings/StoredValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

using DesktopKey = DesktopSettings::Key;

// What the colour well shows when the stored text does not read.
const QColor fallbackColor = QColor::fromRgbF(0.494f, 0.624f, 0.69f);

QColor storedColor(const QVariant &stored)
{
    if (const std::optional<QString> text = StoredValues::text(stored)) {
        if (const std::optional<DesktopSettings::Color> rgb = DesktopSettings::rgb(*text))
            return QColor::fromRgbF(float(rgb->red), float(rgb->green), float(rgb->blue));
    }
    return fallbackColor;
}

QIcon swatch(const QColor &color)
{
    QPixmap pixmap(36, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 35, 15), 3, 3);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QString GeneralPane::exportName(const QVariant &stored)
{
    const QString path = StoredValues::text(stored).value_or(QString());
    if (path.isEmpty())
        return QStringLiteral("Screenshots");
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    return name.isEmpty() ? path : name;
}

GeneralPane::GeneralPane(PreferencesStore &preferences, const SettingsServices &services, QWidget *parent)
    : SettingsForm(parent), m_services(services)
{
    SettingsSection *startup = addSection(QStringLiteral("Startup"));
    m_openAtLogin = new QCheckBox(this);
    m_openAtLoginRow = startup->addRow(QStringLiteral("Open at login"), {}, m_openAtLogin);
    connect(m_openAtLogin, &QCheckBox::clicked, this, [this](bool on) {
        if (m_services.loginItem)
            m_services.loginItem->set(on);
        refreshLoginItem();
    });
    refreshLoginItem();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshLoginItem();
    });

    // The appearance controller follows the stored choice: the write is all it takes.
    addSection(QStringLiteral("Appearance"))
        ->addRow(QStringLiteral("Light or dark"), {},
            SettingsControls::picker(preferences, AppAppearances::key(),
                { { QStringLiteral("Same as the desktop"), AppAppearances::rawValue(AppAppearance::system) },
                    { QStringLiteral("Light"), AppAppearances::rawValue(AppAppearance::light) },
                    { QStringLiteral("Dark"), AppAppearances::rawValue(AppAppearance::dark) } },
                0, this));
    addSection(QStringLiteral("Sounds"))
        ->addRow(QStringLiteral("Play sounds"), {},
            SettingsControls::toggle(preferences, QStringLiteral("screenshotSounds"), true, this));
    adoptSection(makeAfterCapture(preferences));
    adoptSection(makeDesktop(preferences));
    addSection(QStringLiteral("File names"))
        ->addRow(QStringLiteral("Name captures by what's in them"),
            QStringLiteral("Use the window title or text in the capture, followed by the date and time. Text "
                           "recognition stays on your computer."),
            SettingsControls::toggle(preferences, QStringLiteral("nameCapturesByContent"), false, this));
    adoptSection(makeExport(preferences));
    finish();
}

void GeneralPane::refreshLoginItem()
{
    LoginItemSwitch *const loginItem = m_services.loginItem;
    const bool on = loginItem && loginItem->isOn();
    const bool needsApproval = loginItem && loginItem->needsApproval();
    m_openAtLogin->setChecked(on);
    m_openAtLoginRow->setSubtitle(needsApproval
            ? QStringLiteral("Allow Lumatrope in the desktop's settings › Startup Applications.")
            : QStringLiteral("Keep Lumatrope in the tray after a restart."));
}

SettingsSection *GeneralPane::makeAfterCapture(PreferencesStore &preferences)
{
    auto *section = new SettingsSection(QStringLiteral("After capture"),
        QStringLiteral("Every capture is also kept in the Library. Opening it takes the place of Quick Access."));
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(10);
    layout->setColumnStretch(0, 1);
    layout->setColumnMinimumWidth(1, 80);
    layout->setColumnMinimumWidth(2, 80);
    const auto header = [grid](const QString &text) {
        auto *label = new QLabel(text, grid);
        label->setForegroundRole(QPalette::PlaceholderText);
        return label;
    };
    layout->addWidget(header(QStringLiteral("Screenshots")), 0, 1, Qt::AlignCenter);
    layout->addWidget(header(QStringLiteral("Recordings")), 0, 2, Qt::AlignCenter);
    struct Row
    {
        QString title;
        QString (*key)(CaptureKind);
        bool recording;
    };
    const QList<Row> rows { { QStringLiteral("Show Quick Access"), &AfterCaptureSettings::Key::quickAccess, true },
        { QStringLiteral("Copy to the clipboard"), &AfterCaptureSettings::Key::copy, true },
        { QStringLiteral("Save to the export folder"), &AfterCaptureSettings::Key::save, true },
        { QStringLiteral("Open in the editor or player"), &AfterCaptureSettings::Key::open, true },
        { QStringLiteral("Pin to the screen"), &AfterCaptureSettings::Key::pin, false } };
    int line = 1;
    for (const Row &row : rows) {
        layout->addWidget(new QLabel(row.title, grid), line, 0);
        QCheckBox *screenshots = SettingsControls::toggle(preferences, row.key(CaptureKind::screenshot), false, grid);
        screenshots->setAccessibleName(row.title + QStringLiteral(", screenshots"));
        layout->addWidget(screenshots, line, 1, Qt::AlignCenter);
        // Pinning is for screenshots only: no recordings cell, and no key written for one.
        if (row.recording) {
            QCheckBox *recordings = SettingsControls::toggle(preferences, row.key(CaptureKind::recording), false, grid);
            recordings->setAccessibleName(row.title + QStringLiteral(", recordings"));
            layout->addWidget(recordings, line, 2, Qt::AlignCenter);
        }
        ++line;
    }
    section->addWidget(grid);
    return section;
}

SettingsSection *GeneralPane::makeDesktop(PreferencesStore &preferences)
{
    auto *section = new SettingsSection(
        QStringLiteral("Desktop"), QStringLiteral("The wallpaper also goes behind window screenshots."));
    section->addRow(QStringLiteral("Hide desktop icons while capturing"),
        QStringLiteral("The wallpaper covers them for every capture and recording."),
        SettingsControls::toggle(preferences, DesktopKey::hideIconsWhileCapturing, false, this));
    section->addRow(QStringLiteral("Wallpaper"), {},
        SettingsControls::picker(preferences, DesktopKey::wallpaper,
            SettingsControls::choices<WallpaperChoice>(
                { { WallpaperChoice::desktop, QStringLiteral("Desktop picture") },
                    { WallpaperChoice::picture, QStringLiteral("Your picture") },
                    { WallpaperChoice::color, QStringLiteral("Colour") } }),
            0, this));

    SettingsRow *follows = section->addRow(QStringLiteral("Follow desktop changes"),
        QStringLiteral("Each workspace can have its own desktop picture."),
        SettingsControls::toggle(preferences, DesktopKey::followsSpaces, true, this));

    auto *pictureHolder = new QWidget(this);
    auto *pictureLayout = new QHBoxLayout(pictureHolder);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    pictureLayout->setSpacing(10);
    auto *chosen = new QLabel(QStringLiteral("Chosen"), pictureHolder);
    chosen->setForegroundRole(QPalette::PlaceholderText);
    auto *choosePicture = new QPushButton(pictureHolder);
    pictureLayout->addWidget(chosen);
    pictureLayout->addWidget(choosePicture);
    SettingsRow *picture = section->addRow(QStringLiteral("Picture"), {}, pictureHolder);
    connect(choosePicture, &QPushButton::clicked, this, &GeneralPane::pictureWanted);
    auto *pictureFile = new PreferenceBinding(preferences, DesktopKey::pictureFile, this);
    const auto followPicture = [pictureFile, chosen, choosePicture] {
        const bool has = !StoredValues::text(pictureFile->value()).value_or(QString()).isEmpty();
        chosen->setVisible(has);
        choosePicture->setText(has ? QStringLiteral("Change…") : QStringLiteral("Choose…"));
    };
    followPicture();
    connect(pictureFile, &PreferenceBinding::changed, this, followPicture);

    auto *well = new QPushButton(this);
    well->setAccessibleName(QStringLiteral("Colour"));
    SettingsRow *color = section->addRow(QStringLiteral("Colour"), {}, well);
    auto *colorHex = new PreferenceBinding(preferences, DesktopKey::colorHex, this);
    const auto followColor = [colorHex, well] { well->setIcon(swatch(storedColor(colorHex->value()))); };
    followColor();
    connect(colorHex, &PreferenceBinding::changed, this, followColor);
    connect(well, &QPushButton::clicked, this, [this, colorHex] {
        if (!m_services.desktop)
            return;
        const std::optional<QColor> picked = m_services.desktop->chooseColor(storedColor(colorHex->value()));
        if (!picked || !picked->isValid())
            return;
        const QColor rgb = picked->toRgb();
        if (!rgb.isValid())
            return;
        colorHex->write(DesktopSettings::hex(rgb.redF(), rgb.greenF(), rgb.blueF()));
    });

    auto *wallpaper = new PreferenceBinding(preferences, DesktopKey::wallpaper, this);
    const auto followWallpaper = [wallpaper, follows, picture, color] {
        const WallpaperChoice choice
            = StoredValues::option<WallpaperChoice>(wallpaper->value()).value_or(WallpaperChoice::desktop);
        follows->setVisible(choice == WallpaperChoice::desktop);
        picture->setVisible(choice == WallpaperChoice::picture);
        color->setVisible(choice == WallpaperChoice::color);
    };
    followWallpaper();
    connect(wallpaper, &PreferenceBinding::changed, this, followWallpaper);
    return section;
}

SettingsSection *GeneralPane::makeExport(PreferencesStore &preferences)
{
    auto *section = new SettingsSection(QStringLiteral("Export"));
    auto *holder = new QWidget(this);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *symbol = new QLabel(holder);
    symbol->setPixmap(SymbolIcons::icon(QStringLiteral("folder")).pixmap(16, 16));
    auto *name = new QLabel(holder);
    name->setForegroundRole(QPalette::PlaceholderText);
    auto *choose = new QPushButton(QStringLiteral("Choose…"), holder);
    choose->setAccessibleName(QStringLiteral("Export location"));
    layout->addWidget(symbol);
    layout->addWidget(name);
    layout->addWidget(choose);
    section->addRow(QStringLiteral("Export location"),
        QStringLiteral("Used by Save everywhere: after capture, Quick Access, the editor and recordings."), holder);
    auto *folder = new PreferenceBinding(preferences, exportDirectoryKey, this);
    const auto followFolder = [folder, name] { name->setText(exportName(folder->value())); };
    followFolder();
    connect(folder, &PreferenceBinding::changed, this, followFolder);
    connect(choose, &QPushButton::clicked, this, [this, folder] {
        if (!m_services.desktop)
            return;
        const QString current = StoredValues::text(folder->value()).value_or(QString());
        if (const std::optional<QString> chosen = m_services.desktop->chooseFolder(current);
            chosen && !chosen->isEmpty())
            folder->write(*chosen);
    });
    return section;
}
