#pragma once

#include <QString>
#include <QStringList>

// The library's "Recovered" folder: captures found without a record (a program that ended while it
// stored them, a recording cut short, a picture kept aside before it was stored). They are the user's
// and are never added back on a guess, so the library window shows them as a collection of their own.
namespace RecoveredFolder {

// <library root>/Recovered
QString path(const QString &libraryRoot);
// Every regular file in the folder and in the folders inside it (no link followed), newest first.
QStringList files(const QString &folder);
// What the collection's notice says: how many, and why they are there.
QString notice(int count);

} // namespace RecoveredFolder
