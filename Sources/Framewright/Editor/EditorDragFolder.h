#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// "Lumatrope Drags" in the private temporary folder: every file dragged out of an editor gets a fresh
// folder named by a UUID there. Other users cannot reach it, and the sweep removes only the UUID
// folders this program made, never following a link.
namespace EditorDragFolder {

// The folder, made on demand; empty when it cannot be had.
QString path();
// Removes the UUID folders older than an hour (a folder whose date cannot be read counts as old);
// anything else is left alone and errors are ignored.
void sweep(const QString &folder, const QDateTime &now);
// Writes the bytes as <folder>/<uuid>/<name>; the file's path, or nothing.
std::optional<QString> write(const QString &folder, const QString &name, const QByteArray &data);

} // namespace EditorDragFolder
