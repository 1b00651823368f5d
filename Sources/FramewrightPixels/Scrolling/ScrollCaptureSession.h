#pragma once

#include "FramewrightPixels/Scrolling/ScrollCancellation.h"
#include "FramewrightPixels/Scrolling/ScrollMatcher.h"
#include "FramewrightPixels/Scrolling/ScrollSignature.h"

#include <QImage>
#include <QtGlobal>

#include <optional>
#include <vector>

// The stitching state of one scrolling capture: takes frames one at a time, works out where each
// lies in the tall image, keeps only the rows the tall image lacks, keeps a fixed header and footer
// once, and composes the tall image and a narrow preview of it.
//
// A plain value. Copying copies the bookkeeping and shares the stored pixels, which are never
// written after they are made (they are only read through const QImage access), so a copy can be
// stitched or composed on a worker thread while the original is read or copied elsewhere. ingest()
// changes the session only when it succeeds: after any exception the session is as it was before the
// frame.
class ScrollCaptureSession
{
public:
    ScrollCaptureSession(const ScrollMatcher &matcher, qint64 previewWidth);

    bool hasFrames() const { return m_latestSignature.has_value(); }
    qint64 width() const; // of the stitched image; 0 before the first frame
    qint64 height() const; // of the stitched image
    const ScrollMatcher &matcher() const { return m_matcher; }
    qint64 previewWidth() const { return m_previewWidth; }
    // The content row shown right below the header band of the last stitched frame.
    qint64 viewportOffset() const { return m_viewportOffset; }
    qint64 fixedTop() const { return m_fixedTop; }
    qint64 fixedBottom() const { return m_fixedBottom; }

    // Stitches one frame. Returns true when the stitched height changed (always for the first frame).
    // Throws ScrollMatcherException and ScrollCancelled. The frame is read only during the call and
    // none of its pixels stay referenced afterwards.
    bool ingest(const QImage &frame, const ScrollCancellation &cancellation = {});

    // The tall image (premultiplied ARGB32, in the colour space of the frames). Throws
    // ScrollMatcherException (unreadableImage, imageTooLarge) and ScrollCancelled (checked before
    // each piece).
    QImage image(const ScrollCancellation &cancellation = {}) const;

    // The tall image scaled to previewWidth (sRGB); a null image when there is nothing to show.
    QImage preview() const;

private:
    // Rows of pixels owned by the session, with their small preview (null when it could not be made).
    struct Piece
    {
        QImage image;
        QImage preview;
        qint64 height() const { return image.height(); }
    };
    // A run of content rows [offsetY, offsetY + piece height).
    struct Strip
    {
        qint64 offsetY;
        Piece piece;
    };

    bool ingestFrame(const QImage &frame, const ScrollCancellation &cancellation);
    void start(const QImage &frame, const ScrollSignature &signature);
    void findBands(qint64 top, qint64 bottom);
    void validateOutput(qint64 width, qint64 height) const;
    Piece cut(const QImage &source, qint64 firstRow, qint64 rowCount) const;
    QImage scaled(const QImage &image) const;
    template<typename Visit> void draw(Visit visit) const;

    static qint64 heightOf(const std::optional<Piece> &piece) { return piece ? piece->height() : 0; }

    ScrollMatcher m_matcher;
    qint64 m_previewWidth;
    std::vector<Strip> m_strips;
    std::optional<ScrollSignature> m_latestSignature;
    std::optional<ScrollMove> m_lastMove;
    qint64 m_minY = 0;
    qint64 m_maxY = 0;
    qint64 m_viewportOffset = 0;
    qint64 m_fixedTop = 0;
    qint64 m_fixedBottom = 0;
    bool m_bandsKnown = false;
    qint64 m_frameHeight = 0;
    std::optional<Piece> m_topBand;
    std::optional<Piece> m_bottomBand;
    std::optional<Piece> m_head;
    std::optional<Piece> m_tail;
};
