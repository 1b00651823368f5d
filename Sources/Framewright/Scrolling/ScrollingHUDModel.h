/*
 * Holds the state of the scrolling-capture panel as plain fields behind getters and setters, with
 * one `changed` signal for all of them. The setters go through the private `set`, which stores and
 * announces only a value that differs; the preview's setter skips that comparison. As `changed`
 * names no field, a listener reads again whatever it shows. The *Requested signals run the other
 * way and alter nothing here.
 */
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

// What the scrolling-capture panel shows. Only the controller writes it; every write of a field
// announces `changed`, so that the panel redraws and refits. The panel's buttons only ask (the
// *Requested signals); the controller decides. GUI thread only.
class ScrollingHUDModel : public QObject
{
    Q_OBJECT

public:
    using Band = std::pair<qreal, qreal>;

    explicit ScrollingHUDModel(QObject *parent = nullptr) : QObject(parent) { }

    QString status() const { return m_status; }
    std::optional<QString> headline() const { return m_headline; }
    qint64 pixelWidth() const { return m_pixelWidth; }
    qint64 pixelHeight() const { return m_pixelHeight; }
    QImage preview() const { return m_preview; }
    std::optional<Band> viewport() const { return m_viewport; }
    bool isAutoScrolling() const { return m_isAutoScrolling; }
    bool canAutoScroll() const { return m_canAutoScroll; }
    bool canFinish() const { return m_canFinish; }
    bool showsRetry() const { return m_showsRetry; }
    bool showsSettings() const { return m_showsSettings; }
    bool screenRecordingOff() const { return m_screenRecordingOff; }

    void setStatus(const QString &status) { set(m_status, status); }
    void setHeadline(const std::optional<QString> &headline) { set(m_headline, headline); }
    void setPixelWidth(qint64 width) { set(m_pixelWidth, width); }
    void setPixelHeight(qint64 height) { set(m_pixelHeight, height); }
    // Comparing two images can walk all their pixels, so this setter does without `set` and
    // announces every call, even one with an equal image.
    void setPreview(const QImage &preview)
    {
        m_preview = preview;
        Q_EMIT changed();
    }
    void setViewport(const std::optional<Band> &viewport) { set(m_viewport, viewport); }
    void setAutoScrolling(bool on) { set(m_isAutoScrolling, on); }
    void setCanAutoScroll(bool can) { set(m_canAutoScroll, can); }
    void setCanFinish(bool can) { set(m_canFinish, can); }
    void setShowsRetry(bool shows) { set(m_showsRetry, shows); }
    void setShowsSettings(bool shows) { set(m_showsSettings, shows); }
    void setScreenRecordingOff(bool off) { set(m_screenRecordingOff, off); }

Q_SIGNALS:
    void changed();
    void cancelRequested();
    void doneRequested();
    void retryRequested();
    void openSettingsRequested();
    void toggleAutoScrollRequested();

private:
    // Stores before emitting, so a directly connected slot already reads the new value. Each field
    // announces itself: setting the width from 0 to 800 and then the height from 0 to 600 lets a
    // slot see 800 by 0 in between. An equal value returns early, which also ends the loop when a
    // slot writes back what it has just read.
    template<typename T> void set(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT changed();
    }

    QString m_status = QStringLiteral("Capturing the first view…");
    std::optional<QString> m_headline;
    qint64 m_pixelWidth = 0;
    qint64 m_pixelHeight = 0;
    QImage m_preview;
    std::optional<Band> m_viewport;
    bool m_isAutoScrolling = false;
    bool m_canAutoScroll = false;
    bool m_canFinish = false;
    bool m_showsRetry = false;
    bool m_showsSettings = false;
    bool m_screenRecordingOff = false;
};
