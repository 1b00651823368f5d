#include "Framewright/Program/ProgramSettings.h"

#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Capture/WallpaperPicture.h"
#include "Framewright/Permissions/PermissionWindows.h"
#include "Framewright/Program/ProgramRecording.h"
#include "Framewright/Program/ProgramSearch.h"
#include "Framewright/Recording/RecordingSettingsForm.h"
#include "Framewright/Search/LocalScreenshotSearchController.h"
#include "Framewright/Settings/SettingsWindowController.h"
#include "Framewright/Shell/LoginItem.h"
#include "Platform/Paths/Paths.h"
#include "Platform/Permissions/DesktopSettings.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>

namespace {

SettingsEnvironment settingsEnvironment(PreferencesStore &preferences, DesktopEnvironment &environment)
{
    SettingsEnvironment settings;
    settings.loginItemIsOn = [] { return LoginItem::isOn(); };
    settings.setLoginItem = [](bool on) { LoginItem::set(on); };
    // An autostart entry takes effect at once: nothing waits for the user's approval.
    settings.loginNeedsApproval = [] { return false; };
    settings.chooseFolder = [](const QString &start) -> std::optional<QString> {
        QFileDialog dialog(nullptr, QStringLiteral("Choose where Lumatrope saves exported files."));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
        if (!start.isEmpty())
            dialog.setDirectory(start);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };
    settings.chooseColor = [](const QColor &initial) -> std::optional<QColor> {
        const QColor color = QColorDialog::getColor(initial, nullptr, QStringLiteral("Colour"));
        return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
    };
    settings.choosePicture = [&preferences, &environment] {
        QFileDialog dialog(nullptr, QString(),
            QStringLiteral("Choose a picture for behind window screenshots and over the desktop icons."));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.heic *.tif *.tiff)"));
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const WallpaperPicture::Outcome outcome = WallpaperPicture::store(dialog.selectedFiles().constFirst(),
            Paths::wallpaperFolder(), preferences, WallpaperPicture::systemFiles());
        if (!outcome.fileName)
            environment.showAlert(QStringLiteral("Lumatrope couldn't use this picture"), outcome.error);
    };
    settings.isGranted = [](PermissionKind kind) { return PermissionKinds::isGranted(kind); };
    settings.showPermissionWindow = [&environment](PermissionKind kind) { environment.showPermissionWindow(kind); };
    settings.openKeyboardSettings = [] { return DesktopSettings::open(DesktopSettings::Page::keyboard); };
    settings.version = QCoreApplication::applicationVersion();
    return settings;
}

} // namespace

std::unique_ptr<SettingsWindowController> makeProgramSettings(const ProgramSettingsParts &parts)
{
    SettingsEnvironment settings = settingsEnvironment(parts.preferences, parts.environment);
    settings.updates = [updates = parts.updates] { return updates; };
    // The model store is made when the Screenshots pane first shows it, or at the first search.
    settings.searchModels = [engines = parts.searchEngines] { return &engines->modelStore(); };
    settings.search = [search = parts.search] { return search.data(); };
    settings.makeRecordingForm
        = [controls = parts.recording.parts, inputs = parts.recording.inputs](
              QWidget *parent) -> QWidget * { return new RecordingSettingsForm(controls, false, {}, {}, parent); };
    return std::make_unique<SettingsWindowController>(parts.preferences, parts.shortcuts, std::move(settings));
}
