#pragma once

#include <QString>

// Where a new file may go without replacing another: the folder and name, or the name with " 2",
// " 3" … before the extension, the first that is free. Any thread; the name is free only until
// another writer takes it, so a caller takes it just before its write.
namespace FreeFileName {

QString in(const QString &folder, const QString &name);

} // namespace FreeFileName
