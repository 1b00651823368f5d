/*
 * Keeps the state behind a recording strip while an area is being chosen, and holds two live
 * previews in step with it. The constructor reads devices and defaults once and then follows the
 * preferences. Preference changes and new areas both lead to updateCamera and updateKeysPreview,
 * which create, adjust or drop a preview according to settings, permission and area; before the
 * first area there is none. takeCameraBubble has to be called before close, which destroys
 * whatever preview is still held.
 */
#include "Framewright/Recording/RecordBarModel.h"

#include "Framewright/Recording/RecordBar.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"

#include <QEvent>

namespace {

// Falls through three choices. With devices A and B and default B, the id "A" gives A and an
// unknown id gives B; with no default, or one that is not in the list, an unknown id gives A. Only
// an empty list gives nothing.
std::optional<CaptureDevice> chosen(
    const QList<CaptureDevice> &list, const QString &id, const std::optional<QString> &defaultID)
{
    for (const CaptureDevice &device : list) {
        if (device.id == id)
            return device;
    }
    if (defaultID) {
        for (const CaptureDevice &device : list) {
            if (device.id == *defaultID)
                return device;
        }
    }
    if (!list.isEmpty())
        return list.first();
    return std::nullopt;
}

} // namespace

RecordingControlsParts::Devices RecordingControlsParts::Devices::system()
{
    Devices devices;
    devices.microphones = [] { return CaptureDevices::microphones(); };
    devices.cameras = [] { return CaptureDevices::cameras(); };
    devices.systemMicrophone = [] { return CaptureDevices::systemMicrophone(); };
    // Linux has no preferred camera: the first one is what a take uses when none is chosen.
    devices.systemCamera = [] { return CaptureDevices::camera(std::nullopt); };
    return devices;
}

RecordBarModel::RecordBarModel(RecordingControlsParts parts, RecordBarPreviews *previews, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)), m_previews(previews)
{
    // Refers to the member, since the parameter has been moved from. Each function may be empty,
    // which leaves its list or default unset.
    const RecordingControlsParts::Devices &devices = m_parts.devices;
    if (devices.microphones)
        m_microphones = devices.microphones();
    if (devices.cameras)
        m_cameras = devices.cameras();
    if (devices.systemMicrophone) {
        if (const std::optional<CaptureDevice> device = devices.systemMicrophone())
            m_defaultMicrophoneID = device->id;
    }
    if (devices.systemCamera) {
        if (const std::optional<CaptureDevice> device = devices.systemCamera())
            m_defaultCameraID = device->id;
    }
    // Every change re-runs both updates; they stay cheap when nothing of theirs changed.
    m_settingsWatch = connect(&m_parts.preferences, &PreferencesStore::valuesChanged, this, [this] {
        updateCamera();
        updateKeysPreview();
    });
}

RecordBarModel::~RecordBarModel()
{
    close();
}

std::optional<CaptureDevice> RecordBarModel::microphone(const QString &id) const
{
    return chosen(m_microphones, id, m_defaultMicrophoneID);
}

std::optional<CaptureDevice> RecordBarModel::camera(const QString &id) const
{
    return chosen(m_cameras, id, m_defaultCameraID);
}

std::unique_ptr<LiveCameraBubble> RecordBarModel::takeCameraBubble()
{
    // Leaves m_cameraDeviceID as it was, which is why updateCamera tests the bubble before
    // comparing ids.
    return std::move(m_cameraBubble);
}

void RecordBarModel::overlayClosed()
{
    m_keysPreview.reset();
}

// May run twice, as the destructor calls it again: resetting empty pointers and cutting a cut
// connection do nothing.
void RecordBarModel::close()
{
    m_cameraBubble.reset();
    m_keysPreview.reset();
    disconnect(m_settingsWatch);
}

std::function<void()> RecordBarModel::beforePermissionWindow()
{
    // The returned function may outlive the model; the guarded pointer then turns it into a no-op.
    return [self = QPointer<RecordBarModel>(this)] {
        if (self)
            Q_EMIT self->permissionWindowComing();
    };
}

QWidget *RecordBarModel::makeBar(
    std::function<void(RecordingFormat)> record, std::function<void(QSizeF)> resize, std::function<void()> fillDisplay)
{
    // Created without a parent, so the caller has to take it over.
    auto *bar = new RecordBar(*this, std::move(record), std::move(resize), std::move(fillDisplay));
    bar->installEventFilter(this);
    return bar;
}

bool RecordBarModel::eventFilter(QObject *watched, QEvent *event)
{
    // The overlay hides the bar before the take starts, so its place is kept while it is still shown.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        if (auto *bar = qobject_cast<QWidget *>(watched); bar && bar->isVisible())
            m_barFrame = QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        break;
    default:
        break;
    }
    // The base class returns false, so the bar still receives the events watched here.
    return QObject::eventFilter(watched, event);
}

void RecordBarModel::setAreaSize(const QSizeF &size)
{
    // An unchanged size emits nothing, so a listener that sets the same size again cannot start a
    // loop.
    if (size == m_areaSize)
        return;
    m_areaSize = size;
    Q_EMIT areaSizeChanged(size);
}

void RecordBarModel::areaChanged(const QRectF &globalArea)
{
    if (m_area && *m_area == globalArea)
        return;
    // Stored before the updates below, which read it. An existing preview is only moved; a missing
    // one gets another chance to be made.
    m_area = globalArea;
    if (m_cameraBubble) {
        if (m_cameraBubble->area() != globalArea)
            m_cameraBubble->setArea(globalArea);
    } else {
        updateCamera();
    }
    if (m_keysPreview) {
        if (m_keysPreview->area() != globalArea)
            m_keysPreview->setArea(globalArea);
    } else {
        updateKeysPreview();
    }
}

RecordingSettings RecordBarModel::settings() const
{
    return RecordingSettings(m_parts.preferences.completeView());
}

void RecordBarModel::updateCamera()
{
    RecordBarPreviews *previews = m_previews;
    if (!previews)
        return;
    const RecordingSettings settings = this->settings();
    std::optional<CaptureDevice> device;
    // The device is looked up only when the setting, the area and the permission are all there; if
    // one is missing, the bubble ends.
    if (settings.camera && m_area && previews->cameraAuthorised())
        device = previews->camera(settings.cameraID);
    if (!device) {
        m_cameraBubble.reset();
        return;
    }
    if (m_cameraBubble && m_cameraDeviceID == device->id) {
        m_cameraBubble->apply(settings.cameraShape, settings.cameraSize, settings.mirror);
        return;
    }
    // Dropped before the new one is made. Assignment alone would open the new camera while the old
    // one was still running.
    m_cameraBubble.reset();
    // A camera that cannot be opened shows nothing; the next change of the settings or the area tries again.
    m_cameraBubble = previews->makeCameraBubble(*device, settings, *m_area, RecordBarPreviews::choosingLevel);
    // Recorded even if no bubble came back; the pointer test above still lets the next call try
    // again.
    m_cameraDeviceID = device->id;
}

void RecordBarModel::updateKeysPreview()
{
    RecordBarPreviews *previews = m_previews;
    if (!previews)
        return;
    const RecordingSettings settings = this->settings();
    // The order matters: permission is asked only when keystrokes are on, and a true result
    // guarantees that *m_area below holds a value.
    const bool wanted = settings.showKeystrokes && previews->keystrokesAllowed() && m_area;
    if (!wanted) {
        m_keysPreview.reset();
        return;
    }
    if (m_keysPreview)
        m_keysPreview->setSettings(settings);
    else
        m_keysPreview = previews->makeKeysPreview(*m_area, settings);
}
