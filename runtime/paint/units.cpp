#include "runtime/paint/units.h"

#include <QStringList>

namespace dulo::paint {

double unitsToDotsX(double units, double dpi) {
    return units * (dpi / 96.0) / kUnitsPerPixelX;
}
double unitsToDotsY(double units, double dpi) {
    return units * (dpi / 96.0) / kUnitsPerPixelY;
}

QString fontFamilyFor(const QString& face) {
    // The Chinese faces of the original machines; one installed CJK font stands in for all. The
    // forms were laid out for faces whose letters and digits take half the width of a Chinese
    // character, so the stand-in is the monospaced cut of the family: a ten-digit number needs
    // the room of five characters, as designed, and not a sixth more.
    static const QStringList cjk = {
        QStringLiteral("宋体"),           QStringLiteral("新宋体"),      QStringLiteral("黑体"),
        QStringLiteral("楷体"),           QStringLiteral("楷体_GB2312"), QStringLiteral("仿宋"),
        QStringLiteral("仿宋_GB2312"),    QStringLiteral("隶书"),        QStringLiteral("幼圆"),
        QStringLiteral("微软雅黑"),       QStringLiteral("SimSun"),      QStringLiteral("NSimSun"),
        QStringLiteral("SimHei"),         QStringLiteral("KaiTi"),       QStringLiteral("FangSong"),
        QStringLiteral("Microsoft YaHei")};
    if (face.isEmpty() || cjk.contains(face, Qt::CaseInsensitive)) {
        return QStringLiteral("WenQuanYi Zen Hei Mono");
    }
    for (const QChar c : face) {
        if (c.unicode() > 0x7f) {
            return QStringLiteral("WenQuanYi Zen Hei Mono");  // any other Chinese face name
        }
    }
    return face;
}

}  // namespace dulo::paint
