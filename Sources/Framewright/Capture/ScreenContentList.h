#pragma once

#include "Framewright/Capture/ShareableContent.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class CapturePlatform;
class QScreen;

// Keeps the last answer about what can be captured, so that a capture does not ask the X server again
// when nothing it needs has changed: the display it captures and the windows it leaves out. Floating
// panels ask for a refresh when they appear (0.3 s later, so that a burst makes one request); a change
// of the screens drops the answer at once. GUI thread only.
class ScreenContentList : public QObject
{
    Q_OBJECT

public:
    static constexpr int refreshDelayMs = 300;

    // `permissionGranted` decides whether a scheduled refresh may ask at all; without it (no capture
    // permission to ask for) it always may.
    explicit ScreenContentList(std::shared_ptr<ShareableContentSource> source,
        std::function<bool()> permissionGranted = {}, QObject *parent = nullptr);

    // The list over the platform's content, owned by the platform: the application's one list for the
    // session's platform; made on first use.
    static ScreenContentList *over(CapturePlatform &platform);

    // The cached answer when it lists every display and every window asked for (empty requests are
    // always covered), else a fresh answer, which is cached. A failed request leaves the cache as it was.
    CaptureResult<ShareableContent> current(const QList<quint32> &displays, const QSet<quint32> &windows);
    // A fresh answer that is not cached (window captures want windows that appeared a moment ago).
    CaptureResult<ShareableContent> fresh();

    // Asks again 0.3 s from now; a request still waiting is replaced.
    void refreshSoon();

    const std::optional<ShareableContent> &content() const { return m_content; }
    bool refreshPending() const { return m_pending.isActive(); }

public Q_SLOTS:
    // The screens changed: the cached answer is dropped and a refresh scheduled.
    void screenConfigurationChanged();

private:
    void refreshNow();
    void watchScreen(QScreen *screen);

    std::shared_ptr<ShareableContentSource> m_source;
    std::function<bool()> m_permissionGranted;
    std::optional<ShareableContent> m_content;
    QTimer m_pending;
};
