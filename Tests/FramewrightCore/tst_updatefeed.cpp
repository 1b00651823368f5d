/*
 * Checks how an update feed is written, parsed and searched for the newest item. Most tests begin
 * with sample(), an item that parses as it stands, write it out and then spoil one part of the
 * text before parsing it again. They keep two kinds of failure apart: a document that is no feed
 * gives no result, while a bad item in a good feed is left out of the list.
 */
#include "FramewrightCore/Updates/UpdateFeed.h"

#include <QtTest>

class tst_UpdateFeed : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatItWrites();
    void leavesOutUnsafeItems_data();
    void leavesOutUnsafeItems();
    void refusesWhatIsNoFeed();
    void picksTheNewestForThisMachine();
};

namespace {

// Gives an item with every field filled in. The digest has 32 bytes, the size of a SHA-256, and
// the signature has 64. The version is also part of the archive address, so two samples of
// different versions differ in both fields.
UpdateFeedItem sample(const QString &version = QStringLiteral("2.4.0"))
{
    UpdateFeedItem item;
    item.version = version;
    item.architecture = QStringLiteral("x86_64");
    item.archive = QUrl(QStringLiteral("https://example.org/lumatrope-%1.tar.gz").arg(version));
    item.length = 1234;
    item.sha256 = QByteArray(32, '\x5a');
    item.signature = QByteArray(64, '\x11');
    item.releaseNotes = QUrl(QStringLiteral("https://example.org/notes.json"));
    item.date = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    return item;
}

} // namespace

void tst_UpdateFeed::readsWhatItWrites()
{
    const auto items = UpdateFeed::parse(UpdateFeed::write({ sample(), sample(QStringLiteral("2.5")) }));
    // Parsing gives an optional result, which has to be checked before it is dereferenced.
    QVERIFY(items);
    QCOMPARE(items->size(), 2);
    QCOMPARE(items->first(), sample());
    // The statement names every field that decides what gets installed, in a fixed form.
    QCOMPARE(UpdateFeed::statement(QStringLiteral("Lumatrope"), sample()),
        QByteArray(
            "Lumatrope signed update\nproduct=Lumatrope\nversion=2.4.0\narchitecture=x86_64\nlength=1234\nsha256="
            + QByteArray(32, '\x5a').toHex() + "\n"));
}

// Each row spoils a single attribute of an item that is otherwise good, so the empty result can
// only come from that attribute.
void tst_UpdateFeed::leavesOutUnsafeItems_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("value");
    QTest::newRow("http archive") << "archive"
                                  << "http://example.org/a.tar.gz";
    QTest::newRow("file archive") << "archive"
                                  << "file:///etc/passwd";
    QTest::newRow("version with a path") << "version"
                                         << "../../2.0";
    QTest::newRow("version with letters") << "version"
                                          << "2.0-beta";
    QTest::newRow("no length") << "length"
                               << "0";
    QTest::newRow("short digest") << "sha256"
                                  << "abcd";
    QTest::newRow("short signature") << "signature"
                                     << "AAAA";
}

void tst_UpdateFeed::leavesOutUnsafeItems()
{
    QFETCH(QString, attribute);
    QFETCH(QString, value);
    QByteArray document = UpdateFeed::write({ sample() });
    // The item's attribute, not the XML declaration's version.
    const QRegularExpression pattern(QStringLiteral(" %1=\"[^\"]*\"").arg(attribute));
    QString text = QString::fromUtf8(document);
    const qsizetype item = text.indexOf(QStringLiteral("<item"));
    const QRegularExpressionMatch match = pattern.match(text, item);
    // Without this check a misspelt attribute name would leave no match to replace.
    QVERIFY(match.hasMatch());
    // Replaces by position, so only the match found inside the item changes.
    text.replace(match.capturedStart(), match.capturedLength(), QStringLiteral(" %1=\"%2\"").arg(attribute, value));
    document = text.toUtf8();
    const auto items = UpdateFeed::parse(document);
    // The feed itself still counts as read; only its item is missing from the list.
    QVERIFY(items);
    QVERIFY(items->isEmpty());
}

void tst_UpdateFeed::refusesWhatIsNoFeed()
{
    QVERIFY(!UpdateFeed::parse("<rss/>"));
    QVERIFY(!UpdateFeed::parse("not xml"));
    // The padding alone reaches the maximum size and the two tags add 19 bytes, so the document is
    // well-formed XML but over the limit.
    QVERIFY(!UpdateFeed::parse("<appcast>" + QByteArray(UpdateFeed::maximumSize, ' ') + "</appcast>"));
    // Notes over anything but https are dropped; the item stays.
    QByteArray document = UpdateFeed::write({ sample() });
    document.replace("https://example.org/notes.json", "file:///etc/passwd");
    QVERIFY(UpdateFeed::parse(document)->first().releaseNotes.isEmpty());
}

void tst_UpdateFeed::picksTheNewestForThisMachine()
{
    UpdateFeedItem arm = sample(QStringLiteral("9.0"));
    arm.architecture = QStringLiteral("aarch64");
    // Version 9.0 is the highest but belongs to another architecture, so it must not win. Between
    // the others 2.10 beats 2.9, which holds only when the parts are compared as numbers and not
    // as text.
    const QList<UpdateFeedItem> items { sample(QStringLiteral("2.10")), sample(QStringLiteral("2.9")), arm };
    QCOMPARE(
        UpdateFeed::newest(items, QStringLiteral("x86_64"), QStringLiteral("2.4"))->version, QStringLiteral("2.10"));
    // An installed 2.10.0 counts as equal to 2.10, and an equal version is no update. An installed
    // 3 is newer than both x86_64 items.
    QVERIFY(!UpdateFeed::newest(items, QStringLiteral("x86_64"), QStringLiteral("2.10.0")));
    QVERIFY(!UpdateFeed::newest(items, QStringLiteral("x86_64"), QStringLiteral("3")));
}

QTEST_GUILESS_MAIN(tst_UpdateFeed)
#include "tst_updatefeed.moc"
