#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// One offered release as the update feed names it. Every field that matters for safety (version,
// architecture, length, digest) is covered by the signature through statement().
struct UpdateFeedItem
{
    QString version; // dotted numbers only, so that it can name a folder
    QString architecture; // as QSysInfo::currentCpuArchitecture() names it, e.g. x86_64
    QUrl archive; // https
    qint64 length = 0; // bytes of the archive, > 0
    QByteArray sha256; // 32 raw bytes
    QByteArray signature; // 64 raw bytes, Ed25519 over statement()
    QUrl releaseNotes; // https, or empty
    QDateTime date; // invalid when the feed gives none

    friend bool operator==(const UpdateFeedItem &, const UpdateFeedItem &) = default;
};

// The appcast: an XML document whose root <appcast> holds <item> elements with the attributes
// version, architecture, archive, length, sha256 (hex), signature (base64), and optionally notes and
// date (ISO 8601).
namespace UpdateFeed {

constexpr qint64 maximumSize = 1024 * 1024;

// The items that are well formed; an item with a missing or malformed field, or an address that is not
// https, is left out. None when the document itself is not an appcast.
std::optional<QList<UpdateFeedItem>> parse(const QByteArray &document);

// The fixed text that the release key signs: product, version, architecture, length and digest, one
// per line. The signature covers nothing else, so nothing else may decide what gets installed.
QByteArray statement(const QString &product, const UpdateFeedItem &item);

// Versions that are safe as a folder name and comparable: 1 to 4 dot-separated decimal numbers.
bool isPlainVersion(const QString &version);

// Of the items for `architecture`, the newest that is strictly newer than `running`; none otherwise.
std::optional<UpdateFeedItem> newest(
    const QList<UpdateFeedItem> &items, const QString &architecture, const QString &running);

// The feed as a document (tests and the release tooling write feeds with it).
QByteArray write(const QList<UpdateFeedItem> &items);

} // namespace UpdateFeed
