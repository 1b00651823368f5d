#include "FramewrightCore/Loading/CryptoLibrary.h"

#include "FramewrightCore/Loading/LateLibrary.h"

#include <openssl/opensslv.h>

namespace {

struct Loaded
{
    CryptoLibrary library;
    QString error;
};

template<typename Function> void resolve(LateLibrary &crypto, const char *name, Function &into, QString *missing)
{
    into = reinterpret_cast<Function>(crypto.find(name));
    if (!into && missing->isEmpty())
        *missing = QString::fromLatin1(name);
}

Loaded load()
{
    Loaded loaded;
    static LateLibrary crypto(
        QStringLiteral("OpenSSL"), { QByteArrayLiteral("libcrypto.so.") + QByteArray::number(OPENSSL_VERSION_MAJOR) });
    if (!crypto.load(&loaded.error))
        return loaded;
    CryptoLibrary &l = loaded.library;
    QString missing;
    resolve(crypto, "EVP_MD_CTX_new", l.contextNew, &missing);
    resolve(crypto, "EVP_MD_CTX_free", l.contextFree, &missing);
    resolve(crypto, "EVP_sha256", l.sha256, &missing);
    resolve(crypto, "EVP_DigestInit_ex", l.digestInit, &missing);
    resolve(crypto, "EVP_DigestUpdate", l.digestUpdate, &missing);
    resolve(crypto, "EVP_DigestFinal_ex", l.digestFinal, &missing);
    resolve(crypto, "EVP_PKEY_new_raw_public_key", l.rawPublicKey, &missing);
    resolve(crypto, "EVP_PKEY_free", l.keyFree, &missing);
    resolve(crypto, "EVP_DigestVerifyInit", l.verifyInit, &missing);
    resolve(crypto, "EVP_DigestVerify", l.verify, &missing);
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
