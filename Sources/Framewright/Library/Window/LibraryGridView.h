#pragma once

#include "Framewright/Design/PendingDrag.h"
#include "Framewright/Library/Window/LibraryGridLayout.h"
#include "Framewright/Library/Window/LibraryTileSprites.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <optional>

class LibraryModel;
class QMenu;
class ScreenshotSearchController;
class SearchGlow;
class Thumbnails;

// The library's grid of captures: one scroll area that paints every visible tile from the pure
// section layout (no widget per tile), hit-tests the pointer against it, and turns clicks, double
// clicks, drags, context menus and keys into calls on the library's view model. Pictures come from the
// thumbnail service, cache first; a tile whose picture is not cached shows a faint placeholder until
// its picture arrives. GUI thread only.
class LibraryGridView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    LibraryGridView(LibraryModel &model, Thumbnails &thumbnails, QWidget *parent = nullptr);

    const LibrarySectionLayout &sectionLayout() const { return m_layout; }
    // The tile's frame in the viewport's coordinates, for tests and the drag image.
    std::optional<QRect> tileRect(const QUuid &id) const;
    // The program's web search: the picture of the capture being searched glows while it runs.
    void setSearch(ScreenshotSearchController *search);
    SearchGlow *searchGlow() const { return m_glow; }
    // The capture whose search glows, when it is among the tiles.
    std::optional<QUuid> searchedItem() const { return m_searched; }

Q_SIGNALS:
    // Keys the window answers: Return opens, Space previews, Escape closes the preview first.
    void openRequested();
    void previewToggleRequested();
    // Answers through `handled` whether a preview was open and has been closed.
    void escapePressed(bool *handled);
    // The item menu of a tile is wanted at a global position.
    void menuRequested(const QUuid &id, const QPoint &globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void relayout();
    void placeSearchGlow();
    void updateScrollBars();
    void scrollToFocus();
    std::optional<int> tileAtViewport(const QPoint &point) const;
    std::optional<int> tileIndex(const QUuid &id) const;
    QRect moreButtonRect(const QRect &well) const;
    QRect noteMarkRect(const QRect &well) const;
    void paintHeading(QPainter &painter, const LibraryHeadingPlace &heading, int offset);
    void paintTile(QPainter &painter, const LibraryTilePlace &place, int offset);
    QImage picture(const LibraryItem &item, const QString &path, int pixels);
    void updateTiles(const QSet<QUuid> &ids);
    void requestInfo(const LibraryItem &item, const QString &path);
    void startDrag(const QList<LibraryItem> &items);
    // Asks the library's writer for the named files a drag of the items carries, ahead of the drag.
    void prepareTransfer(const QList<LibraryItem> &items);
    void execDrag(const QList<LibraryItem> &items, const QList<QUrl> &urls);
    void abandonDrag();
    // Where the record's file lies, looked up once per layout: a damaged record (its file reached
    // through a link, or outside the library) is drawn as such and nothing of it is read.
    const LibraryFileLocation &locationOf(const LibraryItem &item);
    void paintDamageMark(QPainter &painter, const QRectF &target);
    QIcon symbol(const QString &name);
    void loadTileFonts();

    LibraryModel &m_model;
    QPointer<Thumbnails> m_thumbnails;
    QPointer<ScreenshotSearchController> m_search;
    QWidget *m_glowAnchor = nullptr; // lies over the searched picture; the glow follows it
    SearchGlow *m_glow = nullptr;
    std::optional<QUuid> m_searched;
    LibrarySectionLayout m_layout;
    QHash<QUuid, int> m_itemIndex; // id → index in m_items
    QList<LibraryItem> m_items; // displayed, in layout order
    // Pictures and facts on their way, with the tiles that wait for them.
    QHash<QString, QSet<QUuid>> m_pendingPictures;
    QHash<QString, QSet<QUuid>> m_pendingInfos;
    // Pictures that could not be made since the last layout: asked for again only after a change of
    // the library, never at each repaint.
    QSet<QString> m_failedPictures;
    QHash<QUuid, LibraryFileLocation> m_locations;
    QHash<QString, QIcon> m_symbols;
    LibraryTileSprites m_sprites;
    std::optional<QUuid> m_hovered;
    std::optional<QUuid> m_pressed;
    QPoint m_pressPoint;
    bool m_dragStarted = false;
    bool m_clickOnRelease = false;
    PendingDrag<QList<QUrl>> m_transfer;
    QList<QUuid> m_transferIDs; // the items m_transfer is made for
    int m_columns = 0;
};
