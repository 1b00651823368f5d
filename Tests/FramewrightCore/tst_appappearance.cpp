#include "FramewrightCore/Settings/AppAppearance.h"

#include <QDateTime>
#include <QTest>

Q_DECLARE_METATYPE(AppAppearance)

class AppAppearanceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chosen_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<AppAppearance>("expected");
        QTest::newRow("nothing") << QVariant() << AppAppearance::system;
        QTest::newRow("system") << QVariant(QStringLiteral("system")) << AppAppearance::system;
        QTest::newRow("light") << QVariant(QStringLiteral("light")) << AppAppearance::light;
        QTest::newRow("dark") << QVariant(QStringLiteral("dark")) << AppAppearance::dark;
        QTest::newRow("other case") << QVariant(QStringLiteral("Dark")) << AppAppearance::system;
        QTest::newRow("other text") << QVariant(QStringLiteral("sepia")) << AppAppearance::system;
        QTest::newRow("data") << QVariant(QByteArray("dark")) << AppAppearance::system;
        QTest::newRow("number") << QVariant(qint64(2)) << AppAppearance::system;
    }

    void chosen()
    {
        QFETCH(QVariant, stored);
        QFETCH(AppAppearance, expected);
        QVariantMap view { { QStringLiteral("other"), true } };
        if (stored.isValid())
            view.insert(QStringLiteral("appearance"), stored);
        QCOMPARE(AppAppearances::chosen(view), expected);
    }

    void rawValuesRoundTrip()
    {
        for (AppAppearance appearance : { AppAppearance::system, AppAppearance::light, AppAppearance::dark }) {
            const QVariantMap view { { AppAppearances::key(), AppAppearances::rawValue(appearance) } };
            QCOMPARE(AppAppearances::chosen(view), appearance);
        }
        QCOMPARE(AppAppearances::title(AppAppearance::dark), QStringLiteral("Dark"));
    }
};

QTEST_GUILESS_MAIN(AppAppearanceTest)
#include "tst_appappearance.moc"
