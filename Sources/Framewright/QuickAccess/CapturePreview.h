#pragma once

#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Settings/CaptureOptions.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

#include <functional>
#include <optional>

class CapturePreviewView;
#include "Framewright/Design/HUDPanel.h"
class OutsideClickWatch;
class QScreen;
class QVariantAnimation;
class Thumbnails;

// The one large preview of a capture, in a floating panel above everything that never takes the
// keyboard: a still image, a movie or an animated GIF, with a close button and (when the opener allows
// it for a still image) a pin button while the pointer is over it. It opens beside a quick-access card
// or centred over a window, replaces what it shows when opened again, and closes on a click anywhere
// outside the picture (its transparent margin included), when the application stops being active,
// when the current desktop changes, and when the window it stands over closes. GUI thread only.
class CapturePreview : public QObject
{
    Q_OBJECT

public:
    // Around the picture's box inside the panel: room for the shadow, and for clicks that close.
    static constexpr int margin = 40;

    struct Content
    {
        QUuid id; // the library item's, or the card's own; equal ids are the same capture
        QString path; // the media file; empty when there is none
        LibraryMediaKind kind = LibraryMediaKind::image;
        QSizeF size; // in points; empty while not measured
        QImage image; // a picture the opener already has
    };

    // Where the preview stands. Rectangles are in Qt's desktop coordinates (points): the preview's
    // placement is symmetric top to bottom, so it needs no turn into the model's space.
    struct Placement
    {
        enum class Kind { beside, over };
        Kind kind = Kind::beside;
        QRectF rect; // beside: the card's frame
        QuickAccessEdge edge = QuickAccessEdge::left; // beside: the side the cards stack on
        QPointer<QWidget> window; // over: the window it is centred on

        static Placement beside(const QRectF &card, QuickAccessEdge edge) { return { Kind::beside, card, edge, {} }; }
        static Placement over(QWidget *window) { return { Kind::over, {}, QuickAccessEdge::left, window }; }
    };

    using PinHandler = std::function<void(const Content &, const std::optional<QRectF> &mediaFrame)>;
    using CloseHandler = std::function<void()>;

    explicit CapturePreview(Thumbnails *thumbnails, QObject *parent = nullptr);
    ~CapturePreview() override;

    // Opens the preview or replaces what it shows; a replaced opener's close handler runs first.
    void show(const Content &content, const Placement &placement, PinHandler onPin = {}, CloseHandler onClose = {});
    bool isShowing(const QUuid &id) const;
    bool isShowing() const { return m_content.has_value(); }
    void close();
    // Follows a selection while placed over a window: nothing closes, another capture replaces; a
    // preview beside a card, or closed, ignores it.
    void update(const std::optional<Content> &content);

    const std::optional<Content> &content() const { return m_content; }
    const std::optional<Placement> &placement() const { return m_placement; }
    HUDPanel *panel() const { return m_panel; }
    CapturePreviewView *view() const { return m_view; }

    // The point size of a stored capture for a content: the recorded pixel size, else the file's known
    // facts; divided by the scale except for a GIF, whose pixels count as points. Empty when unknown.
    static QSizeF pointSize(const LibraryItem &item, const QString &path, qreal scale, const Thumbnails &thumbnails);
    // The pixel size loaded for a media box: twice its longer side, up to a multiple of 128, at most 2048.
    static int loadPixels(const QSizeF &mediaSize);

    // Runs the preview's own reaction to an outside click (the watch calls it; tests too).
    void pressedOutside() { close(); }

Q_SIGNALS:
    void shownChanged(bool showing);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makePanel();
    void present(const Content &content);
    void place();
    void load(const QString &path, const QUuid &id);
    void measure(const QString &path, const Content &content);
    void watch();
    void unwatch();
    void pin();
    void updateMask();
    QScreen *screen(const Placement &placement) const;

    QPointer<Thumbnails> m_thumbnails;
    QPointer<HUDPanel> m_panel;
    CapturePreviewView *m_view = nullptr;
    std::optional<Content> m_content;
    std::optional<Placement> m_placement;
    PinHandler m_onPin;
    CloseHandler m_onClose;
    OutsideClickWatch *m_outside = nullptr;
    QList<QMetaObject::Connection> m_connections;
    QPointer<QWidget> m_watchedWindow;
    bool m_watching = false;
    quint64 m_generation = 0;
    quint64 m_loadGeneration = 0;
    QVariantAnimation *m_fade = nullptr;
};
