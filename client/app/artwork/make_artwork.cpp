// Draws the installation's pictures (back.bmp, flash.bmp) and makes its start chime (start.wav).
// The files are kept in client/schema/install-files; run this again after changing a design:
//   dulo-artwork client/schema/install-files
#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// One carton seen from above at an angle: top, left and right faces in three shades of `base`.
void drawCarton(QPainter& p, QPointF bottom, double w, double h, QColor base, int alpha) {
    // The side faces slope by rise = w/4; for w = 110, half is 55 and rise is 27.5.
    const double half = w / 2;
    const double rise = w / 4;
    const QPointF top(bottom.x(), bottom.y() - h);
    QPolygonF left{
        {bottom.x() - half, bottom.y() - rise}, bottom, top, {top.x() - half, top.y() - rise}};
    QPolygonF right{
        bottom, {bottom.x() + half, bottom.y() - rise}, {top.x() + half, top.y() - rise}, top};
    // The lid is a diamond from `top` up to top.y - 2 * rise, above the two side faces.
    QPolygonF lid{top,
                  {top.x() - half, top.y() - rise},
                  {top.x(), top.y() - 2 * rise},
                  {top.x() + half, top.y() - rise}};
    // lighter below 100 darkens and above 100 lightens: 60 for the edges, 80 and 95 for the right
    // and left faces, 125 for the lid and 150 for the tape; each shade gets `alpha`.
    auto shade = [&](int factor) {
        QColor c = base.lighter(factor);
        c.setAlpha(alpha);
        return c;
    };
    p.setPen(QPen(shade(60), 1.2));
    p.setBrush(shade(95));
    p.drawPolygon(left);
    p.setBrush(shade(80));
    p.drawPolygon(right);
    p.setBrush(shade(125));
    p.drawPolygon(lid);
    // The tape across the lid, kept inside the lid's edges.
    QPainterPath lidPath;
    lidPath.addPolygon(lid);
    // save and restore keep the lid clip from limiting later drawing.
    p.save();
    p.setClipPath(lidPath);
    p.setPen(QPen(shade(150), w / 14));
    // The tape joins the midpoint of the lid's back-left edge to the midpoint of its front-right
    // edge.
    p.drawLine(QPointF(top.x() - half / 2, top.y() - rise * 1.5),
               QPointF(top.x() + half / 2, top.y() - rise / 2));
    p.restore();
}

// A stack of cartons, `rows` high and `columns` deep along the right-hand face.
void drawStack(QPainter& p, QPointF base, double w, int columns, int rows, QColor colour,
               int alpha) {
    // Carton height is 0.62 of the width; 110 gives 68.2.
    const double h = w * 0.62;
    // Columns are painted from the back (highest c, shifted right and up) to the front so nearer
    // cartons cover farther ones. Rows go upward so each carton covers the lid below it. For w =
    // 110, column 2 sits 110 right and 55 up.
    for (int c = columns - 1; c >= 0; --c) {
        for (int r = 0; r < rows; ++r) {
            const QPointF at(base.x() + c * w / 2, base.y() - c * w / 4 - r * h);
            drawCarton(p, at, w, h, colour, alpha);
        }
    }
}

// Shelving lines receding to the right, like racks seen down an aisle.
void drawRacks(QPainter& p, const QRectF& area, QColor colour) {
    p.setPen(QPen(colour, 1.5));
    // Seven shelf lines start at 18% of the height in 11% steps, to 84%; each rises by 6% of the
    // height towards the right.
    for (int i = 0; i < 7; ++i) {
        const double y = area.top() + area.height() * (0.18 + 0.11 * i);
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y - area.height() * 0.06));
    }
    // Nine uprights start at 5% of the width in 11.5% steps, to 97%, spanning 12% to 88% of the
    // height.
    for (int i = 0; i < 9; ++i) {
        const double x = area.left() + area.width() * (0.05 + 0.115 * i);
        p.drawLine(QPointF(x, area.top() + area.height() * 0.12),
                   QPointF(x, area.bottom() - area.height() * 0.12));
    }
}

QImage background() {
    // RGB32 has no alpha, so the picture is opaque.
    QImage img(1024, 640, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, img.width(), img.height());
    sky.setColorAt(0.0, QColor(28, 72, 112));
    sky.setColorAt(0.55, QColor(60, 118, 150));
    sky.setColorAt(1.0, QColor(160, 196, 204));
    p.fillRect(img.rect(), sky);
    // The glow is centred at (716.8, 224) with radius 614.4, fading from white at alpha 70 to
    // nothing.
    QRadialGradient glow(QPointF(img.width() * 0.7, img.height() * 0.35), img.width() * 0.6);
    glow.setColorAt(0.0, QColor(255, 255, 255, 70));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(img.rect(), glow);
    drawRacks(p, QRectF(0, 0, img.width(), img.height()), QColor(255, 255, 255, 28));
    const QColor carton(196, 150, 92);
    // Three stacks: 3 by 3 at width 110, 2 by 2 at 110, and a single row of two at 90.
    drawStack(p, QPointF(640, 520), 110, 3, 3, carton, 255);
    drawStack(p, QPointF(840, 560), 110, 2, 2, carton, 255);
    drawStack(p, QPointF(470, 575), 90, 2, 1, carton, 255);
    // A floor line under the stacks.
    QLinearGradient floor(0, 520, 0, img.height());
    floor.setColorAt(0.0, QColor(0, 0, 0, 0));
    floor.setColorAt(1.0, QColor(0, 0, 0, 60));
    // The band from y 520 to the bottom at 640 darkens gradually to black at alpha 60.
    p.fillRect(QRectF(0, 520, img.width(), img.height() - 520), floor);
    return img;
}

QImage splash() {
    QImage img(480, 284, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient paper(0, 0, 0, img.height());
    paper.setColorAt(0.0, QColor(250, 252, 255));
    paper.setColorAt(0.7, QColor(222, 236, 244));
    paper.setColorAt(1.0, QColor(244, 248, 240));
    p.fillRect(img.rect(), paper);
    // The racks cover only the upper 80% of the splash, above the band.
    drawRacks(p, QRectF(0, 0, img.width(), img.height() * 0.8), QColor(120, 160, 190, 40));
    const QColor carton(232, 214, 184);
    drawStack(p, QPointF(48, 196), 32, 3, 1, carton, 255);
    drawStack(p, QPointF(120, 200), 32, 1, 1, carton, 255);
    // A thin band where the contact lines stand.
    p.fillRect(QRectF(0, img.height() * 0.79, img.width(), 2), QColor(0, 128, 128, 90));
    return img;
}

// A two-note chime, 16-bit mono PCM: a soft attack and an exponential decay per note.
QByteArray chime() {
    const int rate = 22050;
    const double seconds = 0.9;
    // 22050 × 0.9 gives 19845 frames, so 39690 bytes of samples.
    const int frames = static_cast<int>(rate * seconds);
    // Each note has its start in seconds and its frequency in hertz; the second starts 0.18 s
    // after the first.
    const struct { double start, freq; } notes[] = {{0.0, 659.26}, {0.18, 987.77}};
    QByteArray pcm;
    QDataStream out(&pcm, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        double v = 0;
        for (const auto& n : notes) {
            const double u = t - n.start;
            if (u < 0) {
                continue;
            }
            // The attack rises over 8 ms (u = 0.004 gives 0.5); exp(-5u) leaves about 0.37 of the
            // level after 0.2 s.
            const double attack = std::min(1.0, u / 0.008);
            const double env = attack * std::exp(-u * 5.0);
            // The fundamental plus its second harmonic at 0.3 of the amplitude, since 4π·f·u is
            // twice the fundamental's phase.
            v += env * (std::sin(2 * std::numbers::pi * n.freq * u) +
                        0.3 * std::sin(4 * std::numbers::pi * n.freq * u));
        }
        // v can reach at most 2 × 1.3 = 2.6, and 2.6 × 0.32 = 0.832 keeps every sample inside the
        // qint16 range.
        out << static_cast<qint16>(std::lround(v * 0.32 * 32767));
    }
    QByteArray wav;
    QDataStream w(&wav, QIODevice::WriteOnly);
    w.setByteOrder(QDataStream::LittleEndian);
    w.writeRawData("RIFF", 4);
    // The RIFF size is the data plus 36 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for the
    // data header.
    w << quint32(36 + pcm.size());
    w.writeRawData("WAVEfmt ", 8);
    // The fmt fields are chunk size 16, format 1 (PCM), one channel, the rate, byte rate rate × 2
    // = 44100, block align 2 and 16 bits.
    w << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
      << quint16(16);
    w.writeRawData("data", 4);
    w << quint32(pcm.size());
    w.writeRawData(pcm.constData(), int(pcm.size()));
    return wav;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Exactly one argument, the output folder, is accepted; otherwise the usage is printed and the
    // exit code is 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: dulo-artwork <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    bool ok = background().save(dir.filePath("back.bmp"), "BMP");
    // The save stands left of && ok, so each file is still written after an earlier one failed.
    ok = splash().save(dir.filePath("flash.bmp"), "BMP") && ok;
    QFile wav(dir.filePath("start.wav"));
    ok = wav.open(QIODevice::WriteOnly) && wav.write(chime()) > 0 && ok;
    // 1 when any of the three files could not be written.
    return ok ? 0 : 1;
}
