#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A self-updating install: a folder the user owns that holds versions/<version>/ trees and a link
// "current" to the one in use; the launcher and desktop entries point at current/bin/lumatrope. An
// update adds a version beside the others and swaps the link, so the old version stays for a rollback.
class UpdateInstallRoot
{
public:
    explicit UpdateInstallRoot(QString root);

    // The root that holds `executable` (a resolved path, as /proc/self/exe gives it) when it lies in
    // <root>/versions/<version>/bin/, <root>/current is a link and the user may write the root; none for
    // a distribution package, a build tree or anything else.
    static std::optional<UpdateInstallRoot> containing(const QString &executable);

    // The program a launcher should name for `executable`: <root>/current/bin/lumatrope for a
    // self-updating copy (its versions/<version>/bin/lumatrope would keep starting that version after
    // an update), else the executable itself.
    static QString launcherFor(const QString &executable);

    QString path() const { return m_root; }
    QString versionFolder(const QString &version) const;
    QString program() const; // current/bin/lumatrope
    // The version the current link names; empty when there is no such link.
    QString currentVersion() const;

    // The private folder for downloads and unpacking, on the root's file system so that a finished tree
    // can be renamed into place: created 0700; refused when it is a link or another user's.
    QString stagingFolder(QString *error) const;

    // Points current at versions/<version> in one rename. Refused when that tree has no program or is
    // not newer than the current one. Answers an empty text on success, else the reason.
    QString makeCurrent(const QString &version) const;

    // Once `running` has started as the current version: removes the version folders older than it
    // but the newest of them, kept to roll back to. Newer folders (an update waiting for the next start)
    // stay; links and anything not named as a version are left alone. Answers the versions removed.
    QStringList pruneOldVersions(const QString &running) const;

private:
    QString m_root;
};
