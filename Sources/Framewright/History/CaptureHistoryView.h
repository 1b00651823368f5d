#pragma once

#include <QHash>
#include <QScrollArea>
#include <QUuid>
#include <QWidget>

class AppIcons;
class CaptureHistoryModel;
class CaptureHistoryTile;
class HUDButton;
class QLabel;
class QStackedWidget;
class Thumbnails;

// The row of tiles, built lazily: only the tiles in or near the visible part of the row exist.
class CaptureHistoryRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int spacing = 22;
    static constexpr int sidePadding = 26;
    static constexpr int topPadding = 18;

    CaptureHistoryRow(CaptureHistoryModel &model, Thumbnails &thumbnails, AppIcons &icons, QScrollArea *scroll);

    // The tiles that exist now, keyed by item.
    const QHash<QUuid, CaptureHistoryTile *> &tiles() const { return m_tiles; }
    // The horizontal centre of the item's place in the row.
    int centreOf(int index) const;
    void layoutTiles();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CaptureHistoryModel &m_model;
    Thumbnails &m_thumbnails;
    AppIcons &m_icons;
    QScrollArea *m_scroll;
    QHash<QUuid, CaptureHistoryTile *> m_tiles;
};

// The strip of the capture history: a glass plate with the filters and "Open Library" in its header,
// and the row of tiles (or a short message when nothing passes the filter) below.
class CaptureHistoryView : public QWidget
{
    Q_OBJECT

public:
    CaptureHistoryView(CaptureHistoryModel &model, Thumbnails &thumbnails, AppIcons &icons, const QSize &size,
        QWidget *parent = nullptr);

    CaptureHistoryRow *row() const { return m_row; }
    QString emptyTitle() const;
    QString emptyDetail() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void followFocus(bool byKey);

    CaptureHistoryModel &m_model;
    QList<HUDButton *> m_filters;
    QStackedWidget *m_content = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyDetail = nullptr;
    QScrollArea *m_scroll = nullptr;
    CaptureHistoryRow *m_row = nullptr;
};
