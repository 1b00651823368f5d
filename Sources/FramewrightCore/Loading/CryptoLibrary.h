#pragma once

#include <QString>

#include <openssl/evp.h>

// The parts of OpenSSL's libcrypto the program uses (a file's SHA-256, an update's Ed25519 signature),
// looked up when one is first checked: linked, the library was loaded and relocated at every start.
struct CryptoLibrary
{
    decltype(&::EVP_MD_CTX_new) contextNew = nullptr;
    decltype(&::EVP_MD_CTX_free) contextFree = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::EVP_DigestInit_ex) digestInit = nullptr;
    decltype(&::EVP_DigestUpdate) digestUpdate = nullptr;
    decltype(&::EVP_DigestFinal_ex) digestFinal = nullptr;
    decltype(&::EVP_PKEY_new_raw_public_key) rawPublicKey = nullptr;
    decltype(&::EVP_PKEY_free) keyFree = nullptr;
    decltype(&::EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&::EVP_DigestVerify) verify = nullptr;

    // The library, loaded on the first call by its fixed name (any thread); nothing, with the reason
    // in `error`, when it cannot be loaded or lacks a function.
    static const CryptoLibrary *get(QString *error = nullptr);
};
