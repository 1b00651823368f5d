/*
 * Makes the settings window together with the objects that answer its questions about folders,
 * colours, permissions, login and hosted parts. makeProgramSettings() passes bare pointers to them
 * in a SettingsServices and then gives them to the controller as children, so that one owner
 * deletes them all. Two signals come back from the window: a wish for a wallpaper picture runs a
 * file dialog here, and a wish for a permission window goes on to the environment. The connections
 * hold the environment and the preferences by reference, so both have to outlive the controller.
 */
#include "Framewright/Program/ProgramSettings.h"

#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Capture/WallpaperPicture.h"
#include "Framewright/Permissions/PermissionWindows.h"
#include "Framewright/Program/ProgramLoginItem.h"
#include "Framewright/Program/ProgramRecording.h"
#include "Framewright/Program/ProgramSearch.h"
#include "Framewright/Recording/RecordingSettingsForm.h"
#include "Framewright/Search/LocalScreenshotSearchController.h"
#include "Framewright/Settings/SettingsDesktop.h"
#include "Framewright/Settings/SettingsHostedParts.h"
#include "Framewright/Settings/SettingsWindowController.h"
#include "Platform/Paths/Paths.h"
#include "Platform/Permissions/DesktopSettings.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>

namespace {

// The desktop's choosers, permissions and keyboard settings.
class ProgramSettingsDesktop : public QObject, public SettingsDesktop
{
public:
    using QObject::QObject;

    // An empty start leaves the first folder to Qt. A cancelled dialog gives nullopt, so a caller
    // can tell it from a chosen path.
    std::optional<QString> chooseFolder(const QString &start) override
    {
        QFileDialog dialog(nullptr, QStringLiteral("Choose where Lumatrope saves exported files."));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
        if (!start.isEmpty())
            dialog.setDirectory(start);
        // The list is checked as well as the answer, because constFirst() must not be called on an
        // empty list.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

    std::optional<QColor> chooseColor(const QColor &initial) override
    {
        // Qt reports a cancelled colour dialog as an invalid colour, which becomes nullopt here.
        const QColor color = QColorDialog::getColor(initial, nullptr, QStringLiteral("Colour"));
        return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
    }

    bool isGranted(PermissionKind kind) override { return PermissionKinds::isGranted(kind); }

    bool openKeyboardSettings() override { return DesktopSettings::open(DesktopSettings::Page::keyboard); }
};

// The record bar's settings form and the screenshot search's model store, for the panes that host them.
class ProgramSettingsHostedParts : public QObject, public SettingsHostedParts
{
public:
    // Takes copies of what it needs, since the parts are only lent for the call that makes the
    // window, while the form and the model store are asked for later.
    ProgramSettingsHostedParts(const ProgramSettingsParts &parts, QObject *parent)
        : QObject(parent)
        , m_recording(parts.recording.parts)
        , m_recordingInputs(parts.recording.inputs)
        , m_searchEngines(parts.searchEngines)
        , m_search(parts.search)
    { }

    QWidget *makeRecordingForm(QWidget *parent) override
    {
        return new RecordingSettingsForm(m_recording, false, {}, {}, parent);
    }

    // The model store is made when the Screenshots pane first shows it, or at the first search.
    SearchModelStore *searchModels() override { return &m_searchEngines->modelStore(); }

    // Null once the search controller has been destroyed, because the QPointer clears itself.
    ScreenshotSearchController *search() override { return m_search.data(); }

private:
    RecordingControlsParts m_recording;
    // The form's controls share these inputs with the record bar: they stay as long as the form may be made.
    std::shared_ptr<RecordingInputs> m_recordingInputs;
    // Must not be null: searchModels() reads through it without a check.
    std::shared_ptr<SearchEngines> m_searchEngines;
    QPointer<LocalScreenshotSearchController> m_search;
};

// The wallpaper picture the General pane asked for, stored as it is chosen.
void choosePicture(PreferencesStore &preferences, DesktopEnvironment &environment)
{
    QFileDialog dialog(nullptr, QString(),
        QStringLiteral("Choose a picture for behind window screenshots and over the desktop icons."));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.heic *.tif *.tiff)"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    // A cancelled dialog returns before the store, so the picture chosen earlier stays in use.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const WallpaperPicture::Outcome outcome = WallpaperPicture::store(
        dialog.selectedFiles().constFirst(), Paths::wallpaperFolder(), preferences, WallpaperPicture::systemFiles());
    // An outcome without a file name is a failure, and its error text becomes the alert's message.
    if (!outcome.fileName)
        environment.showAlert(QStringLiteral("Lumatrope couldn't use this picture"), outcome.error);
}

} // namespace

std::unique_ptr<SettingsWindowController> makeProgramSettings(const ProgramSettingsParts &parts)
{
    // The answers are the window controller's children, so that they outlive each window it makes.
    auto *loginItem = new ProgramLoginItem;
    // Made without a parent, because the controller that will own these objects can only be made
    // once the services name them.
    auto *desktop = new ProgramSettingsDesktop;
    auto *hostedParts = new ProgramSettingsHostedParts(parts, nullptr);
    SettingsServices services;
    services.loginItem = loginItem;
    services.desktop = desktop;
    services.hostedParts = hostedParts;
    services.updates = parts.updates;
    services.version = QCoreApplication::applicationVersion();
    auto controller = std::make_unique<SettingsWindowController>(parts.preferences, parts.shortcuts, services);
    // Qt deletes children in the QObject destructor, which runs after the controller's own members
    // are gone; this order is what lets the answers outlast those members.
    loginItem->setParent(controller.get());
    desktop->setParent(controller.get());
    hostedParts->setParent(controller.get());
    // The captures bind to the preferences and the environment themselves and not to the parts,
    // which may be gone when the signal comes. With the controller as context too, the connection
    // ends with it.
    QObject::connect(controller.get(), &SettingsWindowController::pictureWanted, controller.get(),
        [&preferences = parts.preferences, &environment = parts.environment] {
            choosePicture(preferences, environment);
        });
    QObject::connect(controller.get(), &SettingsWindowController::permissionWindowWanted, controller.get(),
        [&environment = parts.environment](PermissionKind kind) { environment.showPermissionWindow(kind); });
    return controller;
}
