#pragma once

#include "Framewright/Capture/CoveredDesktop.h"
#include "Framewright/Capture/WallpaperFill.h"
#include "Framewright/Services/DesktopController.h"
#include "Platform/Screens/ScreenDescription.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScreen;
class PreferencesStore;

// One display's cover: a borderless, click-through window on every workspace, kept below ordinary
// windows and out of taskbars and pagers, that shows the wallpaper where the desktop icons are.
class DesktopCover : public QWidget
{
    Q_OBJECT

public:
    // Covers `geometry`, the screen's, which is one of `screens`.
    DesktopCover(const QRect &geometry, const QList<QRect> &screens, QScreen *screen);

    void setFill(const WallpaperFill &fill);
    const WallpaperFill &fill() const { return m_fill; }
    // Shows it on its screen; `painted` is emitted once it has drawn itself there.
    void showInFront();
    bool hasPainted() const { return m_painted; }

Q_SIGNALS:
    void painted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    WallpaperFill m_fill;
    // The screen inside the window, which reaches a pixel past it.
    QRect m_screenArea;
    bool m_painted = false;
};

// The desktop covers: one per display, shown while a capture runs (when the desktop settings hide the
// icons while capturing) and for as long as the user has hidden the desktop icons. They are built and
// filled ahead of time and only hidden between captures, so raising them for a capture is one map
// per display. GUI thread.
class DesktopCovers : public QObject, public DesktopController
{
    Q_OBJECT

public:
    explicit DesktopCovers(std::unique_ptr<CoveredDesktop> desktop, QObject *parent = nullptr);
    ~DesktopCovers() override;

    // Covers over the desktop given; they follow screen, workspace and settings changes.
    static std::unique_ptr<DesktopCovers> make(
        std::unique_ptr<CoveredDesktop> desktop, PreferencesStore &preferences, QObject *parent = nullptr);

    bool shownByUser() const override { return m_shownByUser; }
    void hideIconsForCapture(std::function<bool()> whileCapturing, std::function<void()> done) override;
    void prepare(std::function<void()> done) override;
    void removeCovers() override;
    void stopCaptureWatch() override;
    void toggle() override;
    void waitUntilCovered(std::function<void()> done) override;

    const QHash<quint32, DesktopCover *> &covers() const { return m_covers; }

public Q_SLOTS:
    // The screens changed: every cover is closed, and those meant to be up are built anew.
    void screensChanged();
    // Another workspace shows: the covers take its wallpaper when the settings follow workspaces.
    void workspaceChanged();
    // The preferences changed: the covers follow a change of the desktop settings.
    void settingsChanged();

private:
    void showCovers();
    void hideCovers();
    void fillCovers();
    void refresh(bool rebuild);
    void captureEnded();
    DesktopCover *build(const ScreenDescription &screen);
    bool hidesIconsWhileCapturing() const;

    std::unique_ptr<CoveredDesktop> m_desktop;
    QHash<quint32, DesktopCover *> m_covers;
    bool m_shownByUser = false;
    bool m_shownForCapture = false;
    QTimer m_captureWatch;
    std::function<bool()> m_whileCapturing;
    int m_idleChecks = 0;
    DesktopSettings m_lastSettings;
    QElapsedTimer m_clock;
    qint64 m_coveredAt = 0; // milliseconds on m_clock
    qint64 m_paintedAt = 0;
    std::optional<qint64> m_filledAt;
};
