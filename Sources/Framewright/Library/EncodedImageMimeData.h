#pragma once

#include <QByteArray>
#include <QMimeData>

// Clipboard contents of one picture kept as its PNG file only. Holding a decoded 4K capture on the
// clipboard costs 33 MB for as long as it stays there; the PNG is a fraction of that, is what other
// programs ask for, and is handed to them as it is. The decoded image is made only when someone asks
// for another format, or for the image within this program.
class EncodedImageMimeData : public QMimeData
{
    Q_OBJECT

public:
    explicit EncodedImageMimeData(QByteArray png);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QByteArray m_png;
};
