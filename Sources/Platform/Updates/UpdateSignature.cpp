#include "Platform/Updates/UpdateSignature.h"

#include "FramewrightCore/Loading/CryptoLibrary.h"

#include <memory>

namespace UpdateSignature {

bool verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    const CryptoLibrary *crypto = CryptoLibrary::get();
    if (!crypto || publicKey.size() != 32 || signature.size() != 64)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(crypto->keyFree)> key(
        crypto->rawPublicKey(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()),
            size_t(publicKey.size())),
        crypto->keyFree);
    if (!key)
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(crypto->contextFree)> context(crypto->contextNew(), crypto->contextFree);
    if (!context || crypto->verifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return crypto->verify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
               size_t(message.size()))
        == 1;
}

} // namespace UpdateSignature
