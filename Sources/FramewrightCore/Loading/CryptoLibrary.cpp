#include "FramewrightCore/Loading/CryptoLibrary.h"

#include "FramewrightCore/Loading/LateLibrary.h"

#include <openssl/opensslv.h>

namespace {

struct Loaded
{
    CryptoLibrary library;
    QString error;
};

Loaded load()
{
    Loaded loaded;
    static LateLibrary crypto(
        QStringLiteral("OpenSSL"), { QByteArrayLiteral("libcrypto.so.") + QByteArray::number(OPENSSL_VERSION_MAJOR) });
    if (!crypto.load(&loaded.error))
        return loaded;
    CryptoLibrary &l = loaded.library;
    QString missing;
    crypto.resolve("EVP_MD_CTX_new", l.contextNew, &missing);
    crypto.resolve("EVP_MD_CTX_free", l.contextFree, &missing);
    crypto.resolve("EVP_sha256", l.sha256, &missing);
    crypto.resolve("EVP_DigestInit_ex", l.digestInit, &missing);
    crypto.resolve("EVP_DigestUpdate", l.digestUpdate, &missing);
    crypto.resolve("EVP_DigestFinal_ex", l.digestFinal, &missing);
    crypto.resolve("EVP_PKEY_new_raw_public_key", l.rawPublicKey, &missing);
    crypto.resolve("EVP_PKEY_free", l.keyFree, &missing);
    crypto.resolve("EVP_DigestVerifyInit", l.verifyInit, &missing);
    crypto.resolve("EVP_DigestVerify", l.verify, &missing);
    if (!missing.isEmpty())
        loaded.error = QStringLiteral("OpenSSL has no %1.").arg(missing);
    return loaded;
}

} // namespace

const CryptoLibrary *CryptoLibrary::get(QString *error)
{
    static const Loaded loaded = load();
    if (!loaded.error.isEmpty() && error)
        *error = loaded.error;
    return loaded.error.isEmpty() ? &loaded.library : nullptr;
}
