#include "Platform/Media/FragmentedMovie.h"

#include <QIODevice>
#include <QtEndian>

namespace FragmentedMovie {

qint64 playableLength(QIODevice &file)
{
    const qint64 size = file.size();
    qint64 position = 0;
    qint64 playable = 0;
    bool header = false; // the movie box "moov", which describes the tracks
    bool indexed = false; // a fragment's index box, waiting for its data
    bool fragments = false;
    while (position + 8 <= size) {
        uchar start[16] = {};
        if (!file.seek(position) || file.read(reinterpret_cast<char *>(start), 8) != 8)
            break;
        qint64 length = qFromBigEndian<quint32>(start);
        const QByteArray type(reinterpret_cast<const char *>(start + 4), 4);
        qint64 headerLength = 8;
        if (length == 1) {
            if (file.read(reinterpret_cast<char *>(start + 8), 8) != 8)
                break;
            length = qint64(qFromBigEndian<quint64>(start + 8));
            headerLength = 16;
        }
        // A box "to the end of the file" (0) is one whose writer never came back to give its size.
        if (length < headerLength || length > size - position)
            break;
        position += length;
        if (type == "moov") {
            header = true;
        } else if (type == "moof") {
            indexed = true;
            continue;
        } else if (type == "mdat" && indexed) {
            fragments = true;
        }
        indexed = false;
        playable = position;
    }
    return header && fragments ? playable : 0;
}

} // namespace FragmentedMovie
