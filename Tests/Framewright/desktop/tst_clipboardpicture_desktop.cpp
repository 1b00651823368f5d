#include "Support/ProgramDriver.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace ProgramDriver;

// Open from Clipboard with another program's picture on the X11 clipboard: the program reads the
// encoded picture the owner offers and decodes it itself, within its bounds.
class tst_ClipboardPicture : public QObject
{
    Q_OBJECT

private slots:
    void opensAnotherProgramsPicture();
};

void tst_ClipboardPicture::opensAnotherProgramsPicture()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString file = folder.filePath(QStringLiteral("picture.png"));
    QVERIFY(picture.save(file));
    // xclip stays behind as the clipboard's owner until another takes it.
    QCOMPARE(QProcess::execute(QStringLiteral("xclip"),
                 { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                     QStringLiteral("image/png"), QStringLiteral("-i"), file }),
        0);

    QProcess program;
    QVERIFY(startProgram(program));
    const auto stop = qScopeGuard([&program] { endProgram(program); });
    const qint64 pid = program.processId();
    QTRY_VERIFY_WITH_TIMEOUT(!windowsTitled(pid, QStringLiteral("All Captures")).isEmpty(), 30000);
    const QString library = windowsTitled(pid, QStringLiteral("All Captures")).first();
    QVERIFY(activate(library));
    QVERIFY(pressKeys(QStringLiteral("ctrl+shift+v")));

    QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 20000);
    const LibraryItem item = records().first();
    QCOMPARE(item.source, std::optional<LibraryCaptureSource>(LibraryCaptureSource::clipboard));
    QCOMPARE(item.pixelWidth, std::optional<qint64>(40));
    QCOMPARE(item.pixelHeight, std::optional<qint64>(30));
    QVERIFY(stopProgram(program));
}

QTEST_MAIN(tst_ClipboardPicture)
#include "tst_clipboardpicture_desktop.moc"
