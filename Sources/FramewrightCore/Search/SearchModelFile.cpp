/*
 * Pins two model files to one repository revision, with the exact size and digest of each. The
 * revision feeds both the download address and the folder name, so changing it moves both, and the
 * sizes and digests in the list must then be changed with it.
 */
#include "FramewrightCore/Search/SearchModelFile.h"

QUrl SearchModelFile::url() const
{
    return QUrl(QStringLiteral("https://") + hubHost() + QStringLiteral("/Qwen/Qwen3-VL-2B-Instruct-GGUF/resolve/")
        + revision() + QLatin1Char('/') + name);
}

const QList<SearchModelFile> &SearchModelFile::files()
{
    static const QList<SearchModelFile> list {
        { QStringLiteral("Qwen3VL-2B-Instruct-Q4_K_M.gguf"), 1107409952,
            QStringLiteral("089d75c52f4b7ffc56ba998ffc50aae89fcafc755f9e7208aacca281dca6c2ae") },
        { QStringLiteral("mmproj-Qwen3VL-2B-Instruct-Q8_0.gguf"), 445053216,
            QStringLiteral("f9a68fabba69c3b81e153367b2c7521030b0fa8bb0de400c9599c8e6725f9c82") },
    };
    return list;
}

QString SearchModelFile::revision()
{
    return QStringLiteral("52d6c8ffea26cc873ac5ad116f8631268d7eb503");
}

QString SearchModelFile::directoryName()
{
    // The shortened revision makes the name "qwen3-vl-2b-52d6c8ffea26", so files of different
    // revisions get different folders.
    static const QString name = QStringLiteral("qwen3-vl-2b-") + revision().left(12);
    return name;
}

qint64 SearchModelFile::totalBytes()
{
    // The two sizes add up to 1107409952 + 445053216 = 1552463168 bytes.
    qint64 total = 0;
    for (const SearchModelFile &file : files())
        total += file.bytes;
    return total;
}

QString SearchModelFile::hubHost()
{
    return QStringLiteral("huggingface.co");
}
