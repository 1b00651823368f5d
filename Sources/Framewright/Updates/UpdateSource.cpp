#include "Framewright/Updates/UpdateSource.h"

#include <QSysInfo>

namespace UpdateSource {

QUrl feed()
{
    return QUrl(QStringLiteral("https://updates.lumatrope.app/linux/appcast.xml"));
}

QByteArray publicKey()
{
    static const unsigned char key[32]
        = { 0x49, 0xa8, 0xa9, 0x61, 0xd8, 0x01, 0xb3, 0x03, 0x61, 0x88, 0x17, 0x42, 0x30, 0xff, 0x30, 0x31, 0xa8, 0xd4,
              0xd8, 0x16, 0x01, 0x5b, 0xbf, 0x26, 0x23, 0xd4, 0x46, 0x26, 0xa6, 0x6c, 0xe6, 0xd5 };
    return QByteArray(reinterpret_cast<const char *>(key), sizeof key);
}

QString programVersion()
{
    return QStringLiteral(FW_PROGRAM_VERSION);
}

QString architecture()
{
    return QSysInfo::currentCpuArchitecture();
}

} // namespace UpdateSource
