#pragma once

#include "FramewrightCore/Library/LibraryItem.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppIcons;
class CaptureHistoryModel;
class HUDButton;
class HoverTracker;
class Thumbnails;

// One capture in the history strip: its picture cropped to 208 × 130 with the application's badge and,
// for movies and GIFs, a caption with the duration; under it the capture's age, or a Restore button
// while the tile is active (hovered, or reached with the arrow keys). A double click restores it; a
// drag carries the stored file (copy only); the context menu holds the actions on this one capture.
class CaptureHistoryTile : public QWidget
{
    Q_OBJECT

public:
    // Room around the picture for the ring, the lift and the badge's overhang.
    static constexpr int margin = 10;
    static constexpr QSize pictureSize { 208, 130 };

    CaptureHistoryTile(const LibraryItem &item, const QString &path, CaptureHistoryModel &model, Thumbnails &thumbnails,
        AppIcons &icons, QWidget *parent = nullptr);

    const LibraryItem &item() const { return m_item; }
    bool isActive() const;
    QRect pictureRect() const { return QRect(QPoint(margin, margin), pictureSize); }

    // Whether a context menu of any tile is open (the strip stays open meanwhile).
    static bool menuOpen();

Q_SIGNALS:
    void menuShown(bool open);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void load();
    void activeChanged();

    LibraryItem m_item;
    QString m_path;
    CaptureHistoryModel &m_model;
    Thumbnails &m_thumbnails;
    AppIcons &m_icons;
    QImage m_image;
    std::optional<double> m_duration;
    HUDButton *m_restore = nullptr;
    std::optional<QPoint> m_pressAt;
};
