#pragma once

#include "Framewright/QuickAccess/QuickAccessAction.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QUuid>

#include <optional>

// One capture in the quick-access stack: a screenshot, or a recording (a card with a duration). The
// stack compares cards by identity. GUI thread only.
class QuickAccessCard : public QObject
{
    Q_OBJECT

public:
    // A screenshot card; dated by its item, else now.
    QuickAccessCard(const QImage &image, const std::optional<LibraryItem> &item, const QSizeF &pointSize,
        const std::optional<QString> &status = std::nullopt, QObject *parent = nullptr);
    // A recording card: the first frame's pixel size counts as its point size.
    QuickAccessCard(const LibraryItem &recording, const QImage &firstFrame, double duration,
        const std::optional<QString> &status = std::nullopt, QObject *parent = nullptr);

    QUuid id() const { return m_id; }
    const std::optional<LibraryItem> &item() const { return m_item; }
    // The record after an edit replaced its file.
    void setItem(const LibraryItem &item) { m_item = item; }
    QDateTime createdAt() const { return m_createdAt; }
    std::optional<double> duration() const { return m_duration; }
    bool isRecording() const { return m_duration.has_value(); }

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    // Lets the decoded picture of a closed screenshot card go: a 4K capture is 33 MB, and the card
    // kept to be brought back would hold it for the rest of the run. Its library file has the same
    // pixels, read again when it comes back. The views still showing it keep their own copy until
    // they go, so nothing is told.
    void releaseImage();
    // The capture was edited: the card shows its new record and picture, at the size that keeps its
    // pixels per point. A card without its picture takes the new record only, and its new size; the
    // pixels are read when it comes back.
    void takeEdit(const LibraryItem &item, const QImage &image);
    bool holdsImage() const { return !m_image.isNull(); }
    QSizeF pointSize() const { return m_pointSize; }
    void setPointSize(const QSizeF &size);
    bool isEditing() const { return m_isEditing; }
    void setEditing(bool editing);
    std::optional<QString> status() const { return m_status; }
    void setStatus(const std::optional<QString> &status);
    std::optional<QuickAccessAction> tick() const { return m_tick; }
    void setTick(std::optional<QuickAccessAction> tick);
    bool isSearching() const { return m_isSearching; }
    void setSearching(bool searching);
    double highlight() const { return m_highlight; }
    void setHighlight(double strength);

    // Set by the stack as the card is shown and leaves; views do not watch them.
    QuickAccessArrival arrival = QuickAccessArrival::slide;
    bool isLeaving = false;

    // "1280 × 800 · 14:05" for a screenshot, "1:05 · 14:05" for a recording.
    QString caption() const;
    // The duration of a recording, "GIF · " first for a GIF; nothing for a screenshot.
    std::optional<QString> badge() const;

Q_SIGNALS:
    void imageChanged();
    void pointSizeChanged();
    void editingChanged(bool editing);
    void statusChanged();
    void tickChanged();
    void searchingChanged(bool searching);
    void highlightChanged(double strength);

private:
    QUuid m_id = QUuid::createUuid();
    QImage m_image;
    std::optional<LibraryItem> m_item;
    QSizeF m_pointSize;
    bool m_isEditing = false;
    QDateTime m_createdAt;
    std::optional<double> m_duration;
    std::optional<QString> m_status;
    std::optional<QuickAccessAction> m_tick;
    bool m_isSearching = false;
    double m_highlight = 0;
};
