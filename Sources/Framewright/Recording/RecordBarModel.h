#pragma once

#include "Framewright/Recording/RecordBarPreviews.h"
#include "Framewright/Recording/RecordingControlsParts.h"
#include "Framewright/Selection/SelectionRecordBar.h"
#include "Platform/Recording/CaptureDevices.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

// The state of one recording selection's record bar: the area's size as its fields show it, the
// device lists of its menus (taken once: a device plugged in later shows in the next selection), and
// the two live previews that follow the recording settings and the area. The shell makes one per
// recording selection; when a take starts it takes the camera bubble out, then closes the model.
// GUI thread only.
class RecordBarModel : public QObject, public SelectionRecordBar
{
    Q_OBJECT

public:
    // previews: none shows no live previews.
    RecordBarModel(RecordingControlsParts parts, RecordBarPreviews *previews, QObject *parent = nullptr);
    ~RecordBarModel() override;

    const RecordingControlsParts &parts() const { return m_parts; }
    const QList<CaptureDevice> &microphones() const { return m_microphones; }
    const QList<CaptureDevice> &cameras() const { return m_cameras; }
    const std::optional<QString> &defaultMicrophoneID() const { return m_defaultMicrophoneID; }
    const std::optional<QString> &defaultCameraID() const { return m_defaultCameraID; }

    // The entry to show as chosen for a stored id: that device, else the default, else the first.
    std::optional<CaptureDevice> microphone(const QString &id) const;
    std::optional<CaptureDevice> camera(const QString &id) const;

    std::optional<QRectF> area() const { return m_area; }
    LiveCameraBubble *cameraBubble() const { return m_cameraBubble.get(); }
    std::optional<QString> cameraDeviceID() const { return m_cameraDeviceID; }
    LiveKeysPreview *keysPreview() const { return m_keysPreview.get(); }
    // Hands the live bubble over; the model holds none afterwards.
    std::unique_ptr<LiveCameraBubble> takeCameraBubble();
    // Where the bar last stood on the screen (Qt desktop coordinates), for the take's controls to
    // unfold from; none before it was shown.
    std::optional<QRect> barFrame() const { return m_barFrame; }
    // Ends both previews it still holds and stops following the settings.
    void close();

    // The bar asks the shell to open the recording settings.
    void requestSettings() { Q_EMIT openSettingsRequested(); }
    // Runs before a permission window opens, so the shell can end the selection first.
    std::function<void()> beforePermissionWindow();

    // SelectionRecordBar
    QWidget *makeBar(std::function<void(RecordingFormat)> record, std::function<void(QSizeF)> resize,
        std::function<void()> fillDisplay) override;
    QSizeF areaSize() const override { return m_areaSize; }
    void setAreaSize(const QSizeF &size) override;
    void areaChanged(const QRectF &globalArea) override;
    // The keystroke preview lies over the area and would be recorded; the camera bubble stays for the take.
    void overlayClosed() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void areaSizeChanged(const QSizeF &size);
    void openSettingsRequested();
    void permissionWindowComing();

private:
    RecordingSettings settings() const;
    void updateCamera();
    void updateKeysPreview();

    RecordingControlsParts m_parts;
    RecordBarPreviews *m_previews = nullptr;
    QList<CaptureDevice> m_microphones;
    QList<CaptureDevice> m_cameras;
    std::optional<QString> m_defaultMicrophoneID;
    std::optional<QString> m_defaultCameraID;
    QSizeF m_areaSize;
    std::optional<QRectF> m_area;
    std::unique_ptr<LiveCameraBubble> m_cameraBubble;
    std::optional<QString> m_cameraDeviceID;
    std::unique_ptr<LiveKeysPreview> m_keysPreview;
    std::optional<QRect> m_barFrame;
    QMetaObject::Connection m_settingsWatch;
};
