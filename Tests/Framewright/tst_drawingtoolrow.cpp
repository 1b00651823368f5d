#include "Framewright/Design/HUDButton.h"
#include "Framewright/Recording/DrawingToolRow.h"
#include "Framewright/Recording/RecordingPillModel.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

Q_DECLARE_METATYPE(InkTool)
Q_DECLARE_METATYPE(InkFadeDelay)

// The drawing tool row reports choices through the pill model and shows only what the model holds.
class DrawingToolRowTest : public QObject
{
    Q_OBJECT

    static HUDButton *button(QWidget &row, const QString &name)
    {
        for (HUDButton *candidate : row.findChildren<HUDButton *>())
            if (candidate->accessibleName() == name || candidate->text() == name)
                return candidate;
        return nullptr;
    }

private Q_SLOTS:
    void texts_data()
    {
        QTest::addColumn<InkTool>("tool");
        QTest::addColumn<bool>("translucent");
        QTest::addColumn<QString>("help");
        QTest::newRow("move") << InkTool::move << true << QStringLiteral("Move (V)");
        QTest::newRow("redact") << InkTool::redact << true << QStringLiteral("Redact (B)");
        QTest::newRow("spotlight") << InkTool::spotlight << true << QStringLiteral("Spotlight (S)");
        QTest::newRow("spotlight without a compositor")
            << InkTool::spotlight << false
            << QStringLiteral("Spotlight (S): needs a compositing window manager, because it dims the screen");
    }
    void texts()
    {
        QFETCH(InkTool, tool);
        QFETCH(bool, translucent);
        QFETCH(QString, help);
        QCOMPARE(DrawingToolRow::help(tool, translucent), help);
    }

    void fadeDelayTitles()
    {
        QCOMPARE(DrawingToolRow::title(InkFadeDelay::two), QStringLiteral("2 seconds"));
        QCOMPARE(DrawingToolRow::title(InkFadeDelay::ten), QStringLiteral("10 seconds"));
        QCOMPARE(DrawingToolRow::title(InkFadeDelay::never), QStringLiteral("Never"));
    }

    void choicesGoThroughTheModel()
    {
        RecordingPillModel model;
        DrawingToolRow row(model, true);
        QSignalSpy tools(&model, &RecordingPillModel::toolChosen);
        QSignalSpy keep(&model, &RecordingPillModel::keepChosen);
        button(row, QStringLiteral("Arrow"))->click();
        QCOMPARE(tools.count(), 1);
        QCOMPARE(tools.first().first().value<InkTool>(), InkTool::arrow);
        // Nothing shows until the model holds it.
        QVERIFY(!button(row, QStringLiteral("Arrow"))->isOn());
        model.setTool(InkTool::arrow);
        QVERIFY(button(row, QStringLiteral("Arrow"))->isOn());
        QVERIFY(!button(row, QStringLiteral("Pen"))->isOn());

        button(row, QStringLiteral("Keep"))->click();
        QCOMPARE(keep.first().first().toBool(), true);
        QVERIFY(!button(row, QStringLiteral("Keep"))->isOn());
    }

    void redactSwapsColoursForStylesAndDisablesSizes()
    {
        RecordingPillModel model;
        DrawingToolRow row(model, true);
        auto *slot = row.findChild<QStackedWidget *>();
        QCOMPARE(slot->currentIndex(), 0);
        QVERIFY(button(row, QStringLiteral("Small"))->isEnabled());
        model.setTool(InkTool::redact);
        QCOMPARE(slot->currentIndex(), 1);
        QCOMPARE(slot->width(), 138);
        QVERIFY(!button(row, QStringLiteral("Small"))->isEnabled());
    }

    void noSpotlightWithoutACompositor()
    {
        RecordingPillModel model;
        DrawingToolRow row(model, false);
        QVERIFY(!button(row, QStringLiteral("Spotlight"))->isEnabled());
        QVERIFY(button(row, QStringLiteral("Laser"))->isEnabled());
    }
};

QTEST_MAIN(DrawingToolRowTest)
#include "tst_drawingtoolrow.moc"
