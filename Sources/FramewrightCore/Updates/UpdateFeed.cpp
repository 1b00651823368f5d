/*
 * Turns an XML release list into items and back, builds the text a release signature covers, and
 * picks the release to offer. Data runs from parse through readItem, which judges one element at a
 * time, to newest, which filters by architecture and version. A bad item costs only itself,
 * whereas a document that fails as XML yields nothing. Signatures are decoded and measured here;
 * verifying them against statement is left to the caller. The attribute names in write and
 * readItem must stay in step.
 */
#include "FramewrightCore/Updates/UpdateFeed.h"

#include "FramewrightCore/ReleaseNotes/AppVersion.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace UpdateFeed {
namespace {

// Converts the attributes first and judges them afterwards. A bad required field rejects the item,
// while a bad notes address or date leaves just that field empty.
std::optional<UpdateFeedItem> readItem(const QXmlStreamAttributes &attributes)
{
    UpdateFeedItem item;
    item.version = attributes.value(QLatin1StringView("version")).toString();
    item.architecture = attributes.value(QLatin1StringView("architecture")).toString();
    item.archive = QUrl(attributes.value(QLatin1StringView("archive")).toString(), QUrl::StrictMode);
    bool lengthOk = false;
    // A missing attribute reads as empty text, which fails the conversion just as letters or an
    // overflowing number do.
    item.length = attributes.value(QLatin1StringView("length")).toLongLong(&lengthOk);
    item.sha256 = QByteArray::fromHex(attributes.value(QLatin1StringView("sha256")).toLatin1());
    const auto signature = QByteArray::fromBase64Encoding(
        attributes.value(QLatin1StringView("signature")).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QString notes = attributes.value(QLatin1StringView("notes")).toString();
    if (!notes.isEmpty())
        item.releaseNotes = QUrl(notes, QUrl::StrictMode);
    const QString date = attributes.value(QLatin1StringView("date")).toString();
    if (!date.isEmpty())
        item.date = QDateTime::fromString(date, Qt::ISODate);

    if (!isPlainVersion(item.version) || item.architecture.isEmpty() || !lengthOk || item.length <= 0)
        return std::nullopt;
    if (!item.archive.isValid() || item.archive.scheme() != u"https" || item.archive.host().isEmpty())
        return std::nullopt;
    // fromHex skips characters that are not hex digits, so the text length is tested too: 64
    // digits with six separators would also decode to 32 bytes.
    if (attributes.value(QLatin1StringView("sha256")).size() != 64 || item.sha256.size() != 32)
        return std::nullopt;
    if (!signature || signature.decoded.size() != 64)
        return std::nullopt;
    item.signature = signature.decoded;
    if (!notes.isEmpty() && (!item.releaseNotes.isValid() || item.releaseNotes.scheme() != u"https"))
        item.releaseNotes.clear();
    return item;
}

} // namespace

std::optional<QList<UpdateFeedItem>> parse(const QByteArray &document)
{
    // Tested before any parsing; exactly 1048576 bytes still pass.
    if (document.size() > maximumSize)
        return std::nullopt;
    QXmlStreamReader reader(document);
    if (!reader.readNextStartElement() || reader.name() != u"appcast")
        return std::nullopt;
    QList<UpdateFeedItem> items;
    while (reader.readNextStartElement()) {
        if (reader.name() == u"item") {
            if (auto item = readItem(reader.attributes()))
                items.append(*item);
        }
        // Moves to the end of this element. Otherwise the next readNextStartElement would meet
        // that end tag, return false and stop the loop after one item.
        reader.skipCurrentElement();
    }
    // The loop also ends on malformed XML, so items read before the error are discarded here.
    if (reader.hasError())
        return std::nullopt;
    return items;
}

// Signer and verifier must build identical bytes, so labels, order and line ends are fixed. toHex
// writes lower case, whichever case the feed used.
QByteArray statement(const QString &product, const UpdateFeedItem &item)
{
    QByteArray text = "Lumatrope signed update\n";
    text += "product=" + product.toUtf8() + '\n';
    text += "version=" + item.version.toUtf8() + '\n';
    text += "architecture=" + item.architecture.toUtf8() + '\n';
    text += "length=" + QByteArray::number(item.length) + '\n';
    text += "sha256=" + item.sha256.toHex() + '\n';
    return text;
}

// For example, "2.10.3" passes, while "v2" and "2..1" fail.
bool isPlainVersion(const QString &version)
{
    static const QRegularExpression plain(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,6}){0,3}$"));
    return plain.match(version).hasMatch();
}

std::optional<UpdateFeedItem> newest(
    const QList<UpdateFeedItem> &items, const QString &architecture, const QString &running)
{
    std::optional<UpdateFeedItem> best;
    for (const UpdateFeedItem &item : items) {
        if (item.architecture != architecture || AppVersion::compare(item.version, running) <= 0)
            continue;
        // Strictly greater, so among equal versions the first in the list stays.
        if (!best || AppVersion::compare(item.version, best->version) > 0)
            best = item;
    }
    return best;
}

QByteArray write(const QList<UpdateFeedItem> &items)
{
    QByteArray document;
    QXmlStreamWriter writer(&document);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("appcast"));
    for (const UpdateFeedItem &item : items) {
        writer.writeEmptyElement(QStringLiteral("item"));
        writer.writeAttribute(QStringLiteral("version"), item.version);
        writer.writeAttribute(QStringLiteral("architecture"), item.architecture);
        writer.writeAttribute(QStringLiteral("archive"), item.archive.toString(QUrl::FullyEncoded));
        writer.writeAttribute(QStringLiteral("length"), QString::number(item.length));
        writer.writeAttribute(QStringLiteral("sha256"), QString::fromLatin1(item.sha256.toHex()));
        writer.writeAttribute(QStringLiteral("signature"), QString::fromLatin1(item.signature.toBase64()));
        // Optional attributes are omitted when unset; readItem reads their absence as empty.
        if (!item.releaseNotes.isEmpty())
            writer.writeAttribute(QStringLiteral("notes"), item.releaseNotes.toString(QUrl::FullyEncoded));
        if (item.date.isValid())
            writer.writeAttribute(QStringLiteral("date"), item.date.toString(Qt::ISODate));
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return document;
}

} // namespace UpdateFeed
