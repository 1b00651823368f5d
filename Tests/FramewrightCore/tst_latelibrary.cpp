/*
 * Checks a loader that opens a list of shared library files at run time and looks up their
 * functions by name. Loading succeeds only as a whole, so one missing file makes it fail.
 */
#include "FramewrightCore/Loading/LateLibrary.h"

#include <QTest>

#include <zlib.h>

class LateLibraryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsFunctionsInTheFilesInOrder()
    {
        // zlib stands for any library: the test program links it anyway.
        LateLibrary library(QStringLiteral("zlib"), { QByteArrayLiteral("libz.so.1") });
        QString error;
        QVERIFY(library.load(&error));
        QVERIFY(error.isEmpty());
        // The type comes from the linked declaration, so the pointer found at run time can be
        // called and its answer compared with the linked one.
        const auto version = reinterpret_cast<decltype(&::zlibVersion)>(library.function("zlibVersion"));
        QVERIFY(version);
        QCOMPARE(QByteArray(version()), QByteArray(zlibVersion()));
        QCOMPARE(library.find("zlibVersion"), library.function("zlibVersion"));
        QVERIFY(!library.find("framewrightNoSuchFunction"));
    }

    void aMissingFileIsReportedEveryTime()
    {
        LateLibrary library(QStringLiteral("Nothing"),
            { QByteArrayLiteral("libz.so.1"), QByteArrayLiteral("libframewright-missing.so.7") });
        // The second attempt shows that a failure already met still fills in the error text.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QString error;
            QVERIFY(!library.load(&error));
            QVERIFY2(error.startsWith(QStringLiteral("Nothing could not be loaded: ")), qPrintable(error));
            QVERIFY2(error.contains(QStringLiteral("libframewright-missing.so.7")), qPrintable(error));
        }
        // The file that did open is not searched: the library is not there as a whole.
        QVERIFY(!library.find("zlibVersion"));
    }
};

QTEST_GUILESS_MAIN(LateLibraryTest)
#include "tst_latelibrary.moc"
