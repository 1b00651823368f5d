#include "Framewright/Services/StandIns/StandInRecordBarPreviews.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/KeyCap.h"
#include "Framewright/Permissions/PermissionKind.h"
#include "Platform/Screens/GlobalCoordinates.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>

namespace {

QRectF toQt(const QRectF &area)
{
    QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? GlobalCoordinates::fromModel(area, QRectF(primary->geometry())) : area;
}

class PlateBubble : public LiveCameraBubble
{
public:
    PlateBubble(const CaptureDevice &device, const RecordingSettings &settings, const QRectF &area, int level)
    {
        auto *plate = new QLabel(device.name);
        plate->setObjectName(QStringLiteral("cameraBubble"));
        plate->setAlignment(Qt::AlignCenter);
        plate->setWordWrap(true);
        m_panel = new HUDPanel(plate, level);
        m_panel->setObjectName(QStringLiteral("cameraBubblePanel"));
        m_panel->setWindowTitle(QStringLiteral("Lumatrope Camera Bubble"));
        apply(settings.cameraShape, settings.cameraSize, settings.mirror);
        setArea(area);
        m_panel->orderFront();
    }
    ~PlateBubble() override { delete m_panel; }

    QRectF area() const override { return m_area; }
    void setArea(const QRectF &area) override
    {
        m_area = area;
        place();
    }
    void apply(CameraShape shape, CameraSize size, bool) override
    {
        m_side = size == CameraSize::small ? 120 : size == CameraSize::large ? 240 : 180;
        if (auto *plate = qobject_cast<QLabel *>(m_panel->rootView())) {
            plate->setFixedSize(m_side, m_side);
            plate->setStyleSheet(QStringLiteral("QLabel { background: #333; color: white; border-radius: %1px; }")
                                     .arg(shape == CameraShape::circle ? m_side / 2 : m_side / 5));
        }
        place();
    }
    void setLevel(int level) override { m_panel->setLevel(level); }
    QWidget *window() const override { return m_panel; }

private:
    void place()
    {
        if (!m_panel || m_area.isEmpty())
            return;
        m_panel->refit();
        const QRectF area = toQt(m_area);
        m_panel->move(int(area.right()) - m_side - 16, int(area.bottom()) - m_side - 16);
    }

    QPointer<HUDPanel> m_panel;
    QRectF m_area;
    int m_side = 180;
};

class SampleKeys : public LiveKeysPreview
{
public:
    SampleKeys(const QRectF &area, const RecordingSettings &)
    {
        auto *strip = new QWidget;
        strip->setObjectName(QStringLiteral("keystrokePreview"));
        auto *layout = new QHBoxLayout(strip);
        layout->addWidget(new KeyCap(QStringLiteral("Ctrl")));
        layout->addWidget(new KeyCap(QStringLiteral("K")));
        m_panel = new HUDPanel(strip, RecordBarPreviews::choosingLevel);
        m_panel->setObjectName(QStringLiteral("keystrokePreviewPanel"));
        m_panel->setWindowTitle(QStringLiteral("Lumatrope Keystroke Preview"));
        m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
        setArea(area);
        m_panel->orderFront();
    }
    ~SampleKeys() override { delete m_panel; }

    QRectF area() const override { return m_area; }
    void setArea(const QRectF &area) override
    {
        m_area = area;
        if (!m_panel)
            return;
        m_panel->refit();
        const QRectF qtArea = toQt(area);
        const QSize size = m_panel->size();
        m_panel->move(int(qtArea.center().x()) - size.width() / 2, int(qtArea.bottom()) - size.height() - 24);
    }
    void setSettings(const RecordingSettings &) override { }
    QWidget *window() const override { return m_panel; }

private:
    QPointer<HUDPanel> m_panel;
    QRectF m_area;
};

} // namespace

bool StandInRecordBarPreviews::cameraAuthorised() const
{
    return PermissionKinds::isGranted(PermissionKind::camera);
}

std::optional<CaptureDevice> StandInRecordBarPreviews::camera(const std::optional<QString> &id) const
{
    return CaptureDevices::camera(id);
}

std::unique_ptr<LiveCameraBubble> StandInRecordBarPreviews::makeCameraBubble(
    const CaptureDevice &device, const RecordingSettings &settings, const QRectF &area, int level)
{
    return std::make_unique<PlateBubble>(device, settings, area, level);
}

bool StandInRecordBarPreviews::keystrokesAllowed() const
{
    return PermissionKinds::isGranted(PermissionKind::keystrokes);
}

std::unique_ptr<LiveKeysPreview> StandInRecordBarPreviews::makeKeysPreview(
    const QRectF &area, const RecordingSettings &settings)
{
    return std::make_unique<SampleKeys>(area, settings);
}
