#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

class HUDPushButton;
class QLabel;
class ScrollingHUDModel;

// The narrow preview of the stitched image: its lower part at the strip's width, scrolled so that
// the band of the last frame is in view, with that band marked.
class ScrollingStrip : public QWidget
{
    Q_OBJECT

public:
    explicit ScrollingStrip(QWidget *parent = nullptr);

    void show(const QImage &image, const std::optional<std::pair<qreal, qreal>> &viewport);
    void setStripHeight(int height);

    // How far the image is moved up: the bottom of the band at the strip's bottom edge, never past
    // the image's end; 0 while the image is shorter than the strip.
    static qreal scrollOffset(qreal contentHeight, qreal upperFraction, qreal stripHeight);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    std::optional<std::pair<qreal, qreal>> m_viewport;
};

// The Auto Scroll switch: shows what the model holds, and only asks when clicked.
class ScrollingSwitch : public QWidget
{
    Q_OBJECT

public:
    explicit ScrollingSwitch(QWidget *parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }
    QSize sizeHint() const override { return QSize(38, 22); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_on = false;
};

// The scrolling-capture panel's content on its glass plate: the title, the preview strip with the size
// and the status, the Auto Scroll row, and Cancel, Open Settings, Retry and Done. It reads every field of
// the model and only forwards clicks.
class ScrollingHUD : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 296;

    explicit ScrollingHUD(ScrollingHUDModel *model, QWidget *parent = nullptr);

    // The controls, for the panel's keys and for tests.
    HUDPushButton *doneButton() const { return m_done; }
    HUDPushButton *cancelButton() const { return m_cancel; }
    HUDPushButton *retryButton() const { return m_retry; }
    ScrollingSwitch *autoScrollSwitch() const { return m_switch; }
    QLabel *sizeLabel() const { return m_size; }
    ScrollingStrip *strip() const { return m_strip; }
    QWidget *autoScrollRow() const { return m_autoRow; }
    QWidget *permissionNote() const { return m_permission; }

private:
    void refresh();

    QPointer<ScrollingHUDModel> m_model;
    QWidget *m_content = nullptr;
    QWidget *m_permission = nullptr;
    QWidget *m_progress = nullptr;
    ScrollingStrip *m_strip = nullptr;
    QLabel *m_size = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_autoRow = nullptr;
    ScrollingSwitch *m_switch = nullptr;
    HUDPushButton *m_cancel = nullptr;
    HUDPushButton *m_settings = nullptr;
    HUDPushButton *m_retry = nullptr;
    HUDPushButton *m_done = nullptr;
};
