// Draws the application icon, a meter dial with a lightning bolt, as a PNG of any size or as
// an SVG, from one drawing. Run by hand when the icon changes: scripts/make-icons.sh
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QSvgGenerator>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int IconSize = 128;   // the drawing's own size; other sizes scale it
constexpr double Pi = 3.14159265358979323846;
// The centre sits two pixels below the middle of the 128 px square.
constexpr QPointF DialCentre(64, 66);
constexpr double DialRadius = 48;
constexpr double ScaleRadius = 40;
// The scale runs clockwise from 210 degrees (lower left) to -30 degrees (lower right).
constexpr double ScaleStartDeg = 210;
// 210 minus 240 ends the scale at -30 degrees.
constexpr double ScaleSweepDeg = 240;
// The red part covers the scale's last 50 degrees, from 20 down to -30.
constexpr double AlarmSweepDeg = 50;  // the red end of the scale
// Nine ticks leave eight gaps of 30 degrees each.
constexpr int TickCount = 9;
constexpr double NeedleDeg = 55;
constexpr QColor Aqua(0, 255, 255);
constexpr QColor Alarm(255, 48, 48);
constexpr QColor Face(105, 105, 105);

QPointF OnDial(double degrees, double radius)
{
    const double radians = degrees * Pi / 180;
    // y is negated because screen y grows downward, so angles run counter-clockwise as in
    // mathematics: OnDial(90, 40) is (64, 26).
    return DialCentre + QPointF(radius * std::cos(radians), -radius * std::sin(radians));
}

void DrawBackground(QPainter& p)
{
    QLinearGradient shade(0, 0, 0, IconSize);
    shade.setColorAt(0, QColor(70, 78, 90));
    shade.setColorAt(1, QColor(28, 32, 38));
    p.setPen(QPen(QColor(120, 130, 145), 2));
    p.setBrush(shade);
    // The 3 px inset keeps the 2 px outline inside the image.
    p.drawRoundedRect(QRectF(3, 3, IconSize - 6, IconSize - 6), 24, 24);
}

void DrawFace(QPainter& p)
{
    // The gradient's centre is moved up and left so the face looks lit from that side.
    QRadialGradient face(DialCentre - QPointF(12, 14), DialRadius * 1.4);
    face.setColorAt(0, Face.lighter(130));
    face.setColorAt(1, Face.darker(140));
    p.setPen(QPen(QColor(210, 215, 220), 3));
    p.setBrush(face);
    p.drawEllipse(DialCentre, DialRadius, DialRadius);
}

void DrawScale(QPainter& p)
{
    const QPointF corner(ScaleRadius, ScaleRadius);
    const QRectF arc(DialCentre - corner, DialCentre + corner);
    constexpr int sixteenths = 16;  // QPainter's arcs are in 1/16 degree
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Aqua, 5, Qt::SolidLine, Qt::FlatCap));
    // Qt arcs run counter-clockwise from their start. The aqua arc starts at 20 degrees (320
    // sixteenths) and spans 190 degrees (3040) up to 210.
    p.drawArc(arc, static_cast<int>((ScaleStartDeg - ScaleSweepDeg + AlarmSweepDeg) * sixteenths),
              static_cast<int>((ScaleSweepDeg - AlarmSweepDeg) * sixteenths));
    p.setPen(QPen(Alarm, 5, Qt::SolidLine, Qt::FlatCap));
    // The red arc starts at -30 degrees (-480 sixteenths) and spans 50 degrees (800) up to 20.
    p.drawArc(arc, static_cast<int>((ScaleStartDeg - ScaleSweepDeg) * sixteenths),
              static_cast<int>(AlarmSweepDeg * sixteenths));

    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < TickCount; ++i) {
        // i = 0 gives 210 degrees and i = 8 gives -30. Each tick runs from radius 31 to radius 37.
        const double deg = ScaleStartDeg - ScaleSweepDeg * i / (TickCount - 1);
        p.drawLine(OnDial(deg, ScaleRadius - 9), OnDial(deg, ScaleRadius - 3));
    }
}

void DrawBolt(QPainter& p)
{
    QPainterPath bolt;
    // The bolt is drawn in the 128 px drawing's coordinates, below the dial centre.
    bolt.moveTo(68, 78);
    bolt.lineTo(55, 96);
    bolt.lineTo(64, 96);
    bolt.lineTo(59, 109);
    bolt.lineTo(75, 89);
    bolt.lineTo(66, 89);
    bolt.lineTo(72, 78);
    bolt.closeSubpath();
    p.setPen(QPen(QColor(20, 40, 50), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 220, 40));
    p.drawPath(bolt);
}

void DrawNeedle(QPainter& p)
{
    p.setPen(QPen(Alarm, 4, Qt::SolidLine, Qt::RoundCap));
    // A short tail 8 px long points to 235 degrees, opposite the tip, which reaches radius 36.
    p.drawLine(OnDial(NeedleDeg + 180, 8), OnDial(NeedleDeg, ScaleRadius - 4));
    p.setPen(QPen(QColor(30, 30, 30), 2));
    p.setBrush(QColor(230, 230, 230));
    // The hub is drawn last, so it covers the root of the needle.
    p.drawEllipse(DialCentre, 6, 6);
}

void Draw(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    DrawBackground(p);
    DrawFace(p);
    DrawScale(p);
    DrawBolt(p);
    DrawNeedle(p);
}

bool SavePng(const QString& path, int size)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    // A transparent fill keeps the image outside the rounded square clear.
    icon.fill(Qt::transparent);
    {
        // The painter lives in its own scope, so it has finished drawing before the image is
        // saved.
        QPainter p(&icon);
        // Maps the 128 px drawing onto the requested size: 48 px scales by 0.375.
        p.scale(static_cast<double>(size) / IconSize, static_cast<double>(size) / IconSize);
        Draw(p);
    }
    return icon.save(path);
}

bool SaveSvg(const QString& path)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(IconSize, IconSize));
    // The view box uses the drawing's own coordinates, so the SVG scales itself without any
    // painter transform.
    svg.setViewBox(QRect(0, 0, IconSize, IconSize));
    svg.setTitle(QStringLiteral("vevozi"));
    QPainter p;
    if (!p.begin(&svg))
        return false;
    Draw(p);
    // end reports whether the file was written completely.
    return p.end();
}
} // namespace

int main(int argc, char** argv)
{
    // A size that atoi cannot read comes back as 0, and the check below rejects it.
    const int size = argc == 3 ? std::atoi(argv[2]) : IconSize;
    if (argc < 2 || argc > 3 || size <= 0) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [SIZE]   (default %d)\n       %s OUTPUT.svg\n", argv[0],
                     IconSize, argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    // Any path that does not end in ".svg" is drawn as a raster image. QImage::save picks the
    // format from the suffix, and when saving fails the program returns 1.
    const bool saved = path.endsWith(QLatin1String(".svg")) ? SaveSvg(path) : SavePng(path, size);
    return saved ? 0 : 1;
}
