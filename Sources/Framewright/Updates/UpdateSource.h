#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Where this program's updates come from and the one key that may sign them. Fixed in the program:
// nothing outside it (environment, settings files) can point the updater elsewhere.
namespace UpdateSource {

QUrl feed();
// The release key's public half (Ed25519, raw). Its private half is kept off this repository.
QByteArray publicKey();
QString programVersion();
QString architecture();

} // namespace UpdateSource
