#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

class QIODevice;
class QImageReader;
class QMovie;
class QObject;

// The one bound on what a picture's header may ask of the memory. Files come from anywhere (opened,
// handed to a second start, dropped, pasted) and their headers say what they like: a 29-byte GIF can
// declare 11000 by 11000 pixels. Every decoder of such files, Qt's image reader and QMovie alike,
// reads the size the decoding would make from the header and refuses above the bound before anything
// is decoded.
//
// Qt's process-wide allocation limit is left as Qt sets it (128 MiB), so that what does not come
// through here stays bounded too. Our own stitched captures reach about 80 megapixels (320 MB as
// RGBA), above that limit: a still within this bound is decoded into a picture allocated here, at the
// size and format the reader announces, and Qt's decoders fill a picture they are given without
// weighing it against their limit. Only that one decode, already checked here, is admitted.
namespace ImageDecodeBound {

// Above the largest stitched capture (about 80 megapixels).
constexpr qint64 maximumPixels = 100'000'000;
// Pictures decoded whole whatever size is asked (a GIF, even for a thumbnail; an animation played):
// 36 megapixels, 144 MB.
constexpr qint64 maximumWholePixels = 36'000'000;

// The size the decoder makes, from the header: Qt's GIF reader reports the first frame's size but
// decodes the whole logical screen the header declares. None when the header names no usable size.
// `header` holds at least the file's first 10 bytes.
std::optional<QSize> decodedSize(QImageReader &reader, const QByteArray &header);

// Why a picture of the decoded size must not be decoded, in words for the user; none when it is known
// and at most `limit` pixels.
std::optional<QString> refusal(const std::optional<QSize> &decoded, qint64 limit);

// A still picture (the first frame of a GIF), upright, its longer side at most maxPixelSize when
// that is above 0; null when the bound refuses it or it cannot be read, with *error saying why.
// maximumPixels bounds a picture decoded at its size or reduced while decoding; maximumWholePixels one
// decoded whole before it is reduced, and every GIF.
QImage read(QImageReader &reader, const QByteArray &header, int maxPixelSize, QString *error = nullptr);

// A player of a GIF file that the bound admits, owned by `parent`; null with *error set otherwise. The
// file is checked as a regular file of bounded size first: QMovie opens it by its path.
QMovie *movie(const QString &path, QObject *parent, QString *error = nullptr);

} // namespace ImageDecodeBound
