#include "Framewright/Library/EncodedImageMimeData.h"

#include <QImage>

namespace {

const QString pngType = QStringLiteral("image/png");
// Qt's own name for the decoded image: with it listed, hasImage() answers true and the clipboard
// offers every image format it can convert to.
const QString qtImageType = QStringLiteral("application/x-qt-image");

} // namespace

EncodedImageMimeData::EncodedImageMimeData(QByteArray png) : m_png(std::move(png))
{ }

QStringList EncodedImageMimeData::formats() const
{
    return QMimeData::formats() + QStringList { pngType, qtImageType };
}

bool EncodedImageMimeData::hasFormat(const QString &mimeType) const
{
    return mimeType == pngType || mimeType == qtImageType || QMimeData::hasFormat(mimeType);
}

QVariant EncodedImageMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType == pngType)
        return m_png;
    if (mimeType == qtImageType)
        return QImage::fromData(m_png, "PNG");
    return QMimeData::retrieveData(mimeType, type);
}
