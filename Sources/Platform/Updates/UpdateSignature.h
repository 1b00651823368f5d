#pragma once

#include <QByteArray>

namespace UpdateSignature {

// Whether `signature` (64 bytes) is an Ed25519 signature of `message` by `publicKey` (32 raw bytes).
// Any malformed input answers false.
bool verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

} // namespace UpdateSignature
