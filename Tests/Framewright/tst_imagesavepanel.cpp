/*
 * Tests the Save As dialog alone and then as the library uses it. The early tests look at the
 * name, the filter and the note after construction or a format choice, with no dialog running. The
 * last two run it modally: input is queued on a zero timer first, because runModal() blocks until
 * the dialog is closed. In the final test a fake dialogs object opens a real panel for the
 * library, and the file it writes is read back.
 */
#include "Framewright/Editor/ImageSavePanel.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/StandIns/LibraryAnswers.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "LibraryFakes.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The Save As dialog: what it starts with, how a format choice rewrites the name and the description,
// and what running it answers.
class ImageSavePanelTest : public QObject
{
    Q_OBJECT

private:
    // One temporary folder serves all the tests, and QTemporaryDir removes it with its contents
    // when the test object is destroyed.
    QTemporaryDir m_dir;

    // Acts as a user's choice. QComboBox emits activated only on user interaction, so setting the
    // index from code has to be followed by emitting it by hand.
    static void choose(ImageSavePanel &panel, int index)
    {
        panel.formatMenu()->setCurrentIndex(index);
        Q_EMIT panel.formatMenu()->activated(index);
    }

private Q_SLOTS:
    void startsWithTheGivenFormat()
    {
        ImageSavePanel panel(m_dir.path(), QStringLiteral("Report"), SaveAsFormat::jpeg);
        QCOMPARE(panel.fileName(), QStringLiteral("Report.jpg"));
        QCOMPARE(panel.formatMenu()->currentText(), QStringLiteral("JPEG Image"));
        // Only the chosen format is offered as a filter, not the whole list.
        QCOMPARE(panel.dialog()->nameFilters(), QStringList { QStringLiteral("JPEG Image (*.jpg)") });
        QCOMPARE(panel.note()->text(), ImageSavePanel::description(SaveAsFormat::jpeg));
        QCOMPARE(panel.note()->size(), QSize(320, 32));
        // PNG, JPEG, HEIC, a separator that is no choice, PDF.
        QCOMPARE(panel.formatMenu()->count(), 5);
        // The separator takes up an index of its own, so PDF is at 4 and not at 3. The calls to
        // choose() below count the same way.
        QVERIFY(panel.formatMenu()->itemData(3).toString().isEmpty());
        QCOMPARE(panel.formatMenu()->itemData(4).toString(), QStringLiteral("pdf"));
    }

    void renamed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("png to jpeg") << "Shot.png" << int(SaveAsFormat::jpeg) << "Shot.jpg";
        QTest::newRow("no extension") << "Shot" << int(SaveAsFormat::heic) << "Shot.heic";
        QTest::newRow("last dot only") << "Plan 1.5.png" << int(SaveAsFormat::pdf) << "Plan 1.5.pdf";
        // A dot at the very start does not begin an extension, so the new one is appended to the
        // whole name.
        QTest::newRow("hidden file keeps its name") << ".config" << int(SaveAsFormat::png) << ".config.png";
        QTest::newRow("same format") << "a.jpg" << int(SaveAsFormat::jpeg) << "a.jpg";
        QTest::newRow("empty") << "" << int(SaveAsFormat::png) << ".png";
    }

    void renamed()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(QString, expected);
        QCOMPARE(ImageSavePanel::renamed(name, SaveAsFormat(format)), expected);
    }

    void aFormatChangeRewritesOnlyTheExtension_data()
    {
        QTest::addColumn<QString>("baseName");
        QTest::addColumn<QString>("typed"); // null: leave the field as it is
        QTest::addColumn<QString>("expected");
        QTest::newRow("kept stem") << "Report" << QString() << "Report.pdf";
        QTest::newRow("typed stem") << "Report"
                                    << "Budget.png"
                                    << "Budget.pdf";
        // The field starts as "Plan 1.5.png", so only ".png" is replaced and the dot in the base
        // name survives.
        QTest::newRow("dotted base name") << "Plan 1.5" << QString() << "Plan 1.5.pdf";
        // With the extension gone, the last dot is the one in "1.5", so ".5" is taken for the
        // extension and replaced.
        QTest::newRow("extension deleted by hand") << "Plan 1.5"
                                                   << "Plan 1.5"
                                                   << "Plan 1.pdf";
    }

    void aFormatChangeRewritesOnlyTheExtension()
    {
        QFETCH(QString, baseName);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        ImageSavePanel panel(m_dir.path(), baseName, SaveAsFormat::png);
        QCOMPARE(panel.fileName(), baseName + QStringLiteral(".png"));
        // Tests for null and not for empty, as null is the mark for leaving the field alone. The
        // line edit is found by the object name it has in Qt's own file dialog.
        if (!typed.isNull())
            panel.dialog()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
        choose(panel, 4);
        QCOMPARE(panel.fileName(), expected);
        QCOMPARE(panel.format(), SaveAsFormat::pdf);
        QCOMPARE(panel.note()->text(), ImageSavePanel::description(SaveAsFormat::pdf));
    }

    void runModalAnswersThePathAndTheMenuFormat()
    {
        ImageSavePanel panel(m_dir.path(), QStringLiteral("Shot"), SaveAsFormat::png);
        // Queued before runModal(), whose event loop fires it. With the panel as context, the
        // timer's call is dropped if the panel is gone.
        QTimer::singleShot(0, &panel, [&panel] {
            choose(panel, 2);
            // The reported format is the menu's, whatever extension is typed.
            auto *name = panel.dialog()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            name->setText(QStringLiteral("Mine.heic"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        const auto chosen = panel.runModal();
        QVERIFY(chosen);
        QCOMPARE(chosen->first, m_dir.filePath(QStringLiteral("Mine.heic")));
        QCOMPARE(chosen->second, SaveAsFormat::heic);

        ImageSavePanel cancelled(m_dir.path(), QStringLiteral("Shot"), SaveAsFormat::png);
        QTimer::singleShot(0, &cancelled, [&cancelled] {
            QTest::keyClick(cancelled.dialog()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")), Qt::Key_Escape);
        });
        // Escape closes the dialog without a choice, which comes back as an empty optional.
        QVERIFY(!cancelled.runModal());
    }

    void theLibraryWritesTheFormatChosenByKeys()
    {
        PreferencesStore preferences(m_dir.filePath(QStringLiteral("p.json")));
        FramewrightDefaults::registerDefaults(preferences);
        // Points exports at the temporary folder, so the test leaves nothing among the user's own
        // files.
        preferences.set(QStringLiteral("exportDirectory"), m_dir.path());
        QStringList alerts;
        FakeLibraryDialogs dialogs;
        // Runs when the library asks for a destination. It returns the panel's own answer, so the
        // choice made by keys passes through unchanged.
        dialogs.imageDestination = [](const QString &folder, const QString &baseName, SaveAsFormat format) {
            ImageSavePanel panel(folder, baseName, format);
            QTimer::singleShot(0, &panel, [&panel] {
                // PNG is preselected; one step down is JPEG.
                QTest::keyClick(panel.formatMenu(), Qt::Key_Down);
                QTest::keyClick(panel.dialog()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
            });
            return panel.runModal();
        };
        CaptureLibrary::Environment environment;
        // The library gets a plain pointer. The dialogs are declared before it and so are
        // destroyed after it.
        environment.dialogs = &dialogs;
        CaptureLibrary library(environment, preferences, m_dir.filePath(QStringLiteral("Library")));
        connect(&library, &CaptureLibrary::alertWanted, this, [&alerts](const QString &text) { alerts << text; });
        QImage picture(40, 30, QImage::Format_ARGB32);
        // JPEG has no alpha channel, so a fully transparent picture also checks that writing copes
        // with losing it.
        picture.fill(Qt::transparent);
        const SaveAsAnswer answer = saveImageAsAndWait(library, picture, 2);
        // Separates an answer that never arrived from one that arrived without a path, which is
        // checked next.
        QVERIFY(answer.came);
        const std::optional<QString> written = answer.path;
        QVERIFY(written);
        QVERIFY2(written->endsWith(QStringLiteral(".jpg")), qPrintable(*written));
        QFile file(*written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Checks the content as well as the name, since PNG data under a .jpg name would pass the
        // check above.
        QVERIFY(file.read(3) == QByteArray("\xFF\xD8\xFF")); // a JPEG
        QVERIFY(alerts.isEmpty());
    }
};

QTEST_MAIN(ImageSavePanelTest)
#include "tst_imagesavepanel.moc"
