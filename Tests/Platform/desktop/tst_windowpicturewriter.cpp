#include "Platform/X11/Windows/WindowPictureWriter.h"
#include "Platform/X11/XcbConnection.h"
#include "Support/PatternWindow.h"

#include <QDeadlineTimer>
#include <QTest>

#include <cstring>

namespace {

// The window's own pixels as the server holds them, read over a connection of the test's own.
QImage windowPixels(XcbConnection &connection, quint32 window, QSize size)
{
    xcb_connection_t *c = connection.get();
    XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, quint16(size.width()), quint16(size.height()), ~0u),
        nullptr));
    if (!reply || xcb_get_image_data_length(reply.get()) < size.width() * size.height() * 4)
        return {};
    QImage image(size, QImage::Format_RGB32);
    const uint8_t *data = xcb_get_image_data(reply.get());
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(image.scanLine(y), data + std::size_t(y) * size.width() * 4, std::size_t(size.width()) * 4);
    return image;
}

} // namespace

// Pictures written into a window past the toolkit, as the camera bubble's frames are.
class WindowPictureWriterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aPictureLandsInTheWindow()
    {
        const QSize size(240, 180);
        const auto window = PatternWindow::showSolid(QRect(QPoint(120, 90), size), Qt::blue);
        QVERIFY(window);
        const auto writer = WindowPictureWriter::open();
        const auto reader = XcbConnection::open();
        QVERIFY(writer && reader);
        const QImage picture = PatternWindow::pattern(size);
        QVERIFY(writer->write(quint32(window->winId()), picture));
        QString difference;
        const QDeadlineTimer deadline(5000);
        while (!samePixels(windowPixels(*reader, quint32(window->winId()), size), picture, &difference)
            && !deadline.hasExpired())
            QTest::qWait(20);
        QVERIFY2(samePixels(windowPixels(*reader, quint32(window->winId()), size), picture, &difference),
            qPrintable(difference));
    }

    // Nothing claims to be on screen that is not: the caller then paints the picture itself.
    void whatCannotBeWrittenIsRefused()
    {
        const auto window = PatternWindow::showSolid(QRect(100, 100, 64, 64), Qt::blue);
        QVERIFY(window);
        const auto writer = WindowPictureWriter::open();
        QVERIFY(writer);
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(!writer->write(0x7ffffff0, picture)); // no such window
        QVERIFY(!writer->write(quint32(window->winId()), picture.convertToFormat(QImage::Format_RGB888)));
        QVERIFY(!writer->write(quint32(window->winId()), QImage()));
        QVERIFY(writer->write(quint32(window->winId()), picture));
    }
};

QTEST_MAIN(WindowPictureWriterTest)
#include "tst_windowpicturewriter.moc"
