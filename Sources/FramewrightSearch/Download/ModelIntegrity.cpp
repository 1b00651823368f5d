/*
 * Streams a model file through SHA-256 while counting its bytes, then compares both with the
 * expected values. The running count stops a file that is too long early, while one that is too
 * short or altered shows up after the last chunk.
 */
#include "FramewrightSearch/Download/ModelIntegrity.h"

#include "FramewrightCore/Loading/CryptoLibrary.h"

#include <QFile>

#include <memory>

namespace ModelIntegrity {

std::optional<SearchFailure> verify(
    const QString &path, qint64 bytes, const QString &sha256, const std::atomic_bool *cancel)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SearchFailure::system(file.errorString());

    // OpenSSL's digest uses the processor's SHA instructions where there are any, which makes the
    // check about as fast as reading the file.
    QString missing;
    const CryptoLibrary *crypto = CryptoLibrary::get(&missing);
    if (!crypto)
        return SearchFailure::system(missing);
    // The deleter is the library's own free function, so the context is released on every return
    // below.
    const std::unique_ptr<EVP_MD_CTX, decltype(crypto->contextFree)> context(crypto->contextNew(), crypto->contextFree);
    if (!context || crypto->digestInit(context.get(), crypto->sha256(), nullptr) != 1)
        return SearchFailure::system(QStringLiteral("SHA-256 is not available."));

    constexpr qint64 chunkSize = 1 << 20;
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    qint64 count = 0;
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunkSize);
        if (read < 0)
            return SearchFailure::system(file.errorString());
        if (read == 0)
            break;
        if (cancel && cancel->load())
            return SearchFailure::cancelled();
        count += read;
        // With 1,500,000 bytes expected, the first chunk brings the count to 1,048,576 and the
        // second may add at most 451,424; one byte more ends the check before that chunk is
        // hashed.
        if (count > bytes)
            return SearchFailure::of(LocalSearchError::integrity);
        crypto->digestUpdate(context.get(), chunk.constData(), std::size_t(read));
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (crypto->digestFinal(context.get(), digest, &length) != 1)
        return SearchFailure::system(QStringLiteral("SHA-256 is not available."));
    // toHex writes lower-case digits, two for each byte, so 32 bytes give 64.
    const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
    if (count != bytes || hex != sha256)
        return SearchFailure::of(LocalSearchError::integrity);
    return std::nullopt;
}

} // namespace ModelIntegrity
