// The screen and the paper paint a view's objects the same way: the DataWindow's picture and a
// report page drawn at the screen's scale show the same colours at the same pixels for colour
// expressions, pictures, check boxes, 3-D borders, wrapped text and a grid's ruled lines.
//
// Positions are chosen on whole pixels at both scales (x in steps of 32 units = 7 pixels, y in
// steps of 4 units = 1 pixel), so that a pixel of the one picture is a pixel of the other.

#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <functional>

#include "runtime/paint/viewpainter.h"
#include "runtime/report/printsink.h"
#include "runtime/report/report.h"
#include "runtime/ui/datawindow.h"
#include "runtime/view/datastore.h"
#include "runtime/view/definition.h"

namespace dulo::report {
namespace {

// How a probe reads a region: the colour of its first pixel, the colour of its ink, whether it
// holds ink, or the size of its dark pixels and whether the box they frame is ticked.
using Read = std::function<QString(const QImage& image, const QRect& where)>;

QString colorAt(const QImage& image, const QRect& where) {
    return image.pixelColor(where.topLeft()).name();
}

int distance(const QColor& c, const QColor& ground) {
    return std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
           std::abs(c.blue() - ground.blue());
}

// "blue", "red", "black" or "none": the colour of the pixel farthest from the ground, where
// the text's pen shows unblended.
Read inkOf(const QColor& ground) {
    return [ground](const QImage& image, const QRect& where) {
        QColor ink = ground;
        for (int y = where.top(); y <= where.bottom(); ++y) {
            for (int x = where.left(); x <= where.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (distance(c, ground) > distance(ink, ground)) {
                    ink = c;
                }
            }
        }
        if (distance(ink, ground) < 150) {
            return QStringLiteral("none");
        }
        if (ink.value() < 90) {
            return QStringLiteral("black");
        }
        if (ink.blue() > 2 * ink.red() && ink.blue() > 2 * ink.green()) {
            return QStringLiteral("blue");
        }
        if (ink.red() > 2 * ink.green() && ink.red() > 2 * ink.blue()) {
            return QStringLiteral("red");
        }
        return ink.name();
    };
}

// The bounding size of the dark pixels, and "ticked" when dark pixels stand inside that frame.
QString checkBox(const QImage& image, const QRect& where) {
    QRect bounds;
    for (int y = where.top(); y <= where.bottom(); ++y) {
        for (int x = where.left(); x <= where.right(); ++x) {
            if (image.pixelColor(x, y).value() < 100) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    if (bounds.isEmpty()) {
        return QStringLiteral("nothing");
    }
    int inside = 0;
    const QRect interior = bounds.adjusted(2, 2, -2, -2);
    for (int y = interior.top(); y <= interior.bottom(); ++y) {
        for (int x = interior.left(); x <= interior.right(); ++x) {
            inside += image.pixelColor(x, y).value() < 128 ? 1 : 0;
        }
    }
    return QStringLiteral("%1x%2 %3")
        .arg(bounds.width())
        .arg(bounds.height())
        .arg(inside > 3 ? QStringLiteral("ticked") : QStringLiteral("empty"));
}

struct Probe {
    const char* what;
    QRect where;  // pixels from the top-left corner of the first detail row
    Read read;
    QString expected;
};

class SamePaint : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void show(const QString& json, const QStringList& codes, const QStringList& flags) {
        QString error;
        auto def = view::ViewDefinition::fromJson(json.toUtf8(), &error);
        ASSERT_TRUE(def.has_value()) << error.toStdString();
        dw = std::make_unique<ui::DataWindow>(nullptr, ui::Rect{0, 0, 1600, 800});
        ASSERT_TRUE(dw->setDefinition(*def));
        for (int i = 0; i < codes.size(); ++i) {
            const int row = dw->store().insertRow(0);
            ASSERT_EQ(dw->store().setItem(row, QStringLiteral("code"), codes[i]), 1);
            ASSERT_EQ(dw->store().setItem(row, QStringLiteral("flag"), flags[i]), 1);
        }
    }

    // The DataWindow's body as the operator sees it.
    QImage screen() const { return dw->viewport()->grab().toImage(); }

    // Page 1 of the view's report at the screen's scale (100 % zoom: 96 pixels an inch).
    QImage paper() const {
        Report report(dw->store());
        const double scale = 96.0 / kPaintDpi;
        QImage image((report.pageSize() * scale).toSize(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.scale(scale, scale);
        report.paintPage(1, p);
        return image;
    }

    // Each probe reads the same answer from both pictures; the paper's rows start below its
    // heading band, the screen's below the heading widget.
    void compare(const std::vector<Probe>& probes, int paperTop, const char* name) {
        const QImage onScreen = screen();
        const QImage onPaper = paper();
        const QString folder = qEnvironmentVariable("DULO_SCREENSHOTS");
        if (!folder.isEmpty()) {
            onScreen.save(QDir(folder).filePath(QStringLiteral("%1_screen.png").arg(name)));
            onPaper.copy(0, 0, onScreen.width(), onScreen.height() + paperTop)
                .save(QDir(folder).filePath(QStringLiteral("%1_paper.png").arg(name)));
            QPdfWriter pdf(QDir(folder).filePath(QStringLiteral("%1.pdf").arg(name)));
            pdf.setResolution(300);
            Report report(dw->store());
            EXPECT_TRUE(printPages(report, {{1}, 1, {}}, pdf));
        }
        for (const Probe& probe : probes) {
            EXPECT_EQ(probe.read(onScreen, probe.where), probe.expected)
                << probe.what << " on the screen";
            EXPECT_EQ(probe.read(onPaper, probe.where.translated(0, paperTop)), probe.expected)
                << probe.what << " on paper";
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<ui::DataWindow> dw;
};

// A form of two rows, 220 units (55 pixels) each.
QString formView(const QString& picture) {
    return QStringLiteral(R"json({
      "name": "dw_same_form",
      "columns": [{"name": "code", "type": "char(6)"}, {"name": "flag", "type": "char(1)"}],
      "presentation": {
        "style": "freeform", "header": 0, "detail": 220, "background": "#ffffc0",
        "print": {"margins": [0, 0, 0, 0], "orientation": "portrait"},
        "objects": [
          {"name": "code", "kind": "column", "x": 32, "y": 20, "w": 320, "h": 80,
           "border": "lowered",
           "backgroundexpr": "if(code = 'A1', rgb(255, 0, 0), rgb(0, 160, 0))"},
          {"name": "flag", "kind": "column", "x": 32, "y": 120, "w": 320, "h": 80,
           "edit": {"style": "checkbox", "on": "Y", "off": "N", "text": ""}},
          {"name": "pic", "kind": "picture", "x": 448, "y": 20, "w": 128, "h": 80,
           "picture": "%1"},
          {"name": "note", "kind": "text", "x": 448, "y": 120, "w": 320, "h": 80,
           "text": "墨墨墨", "colorexpr": "if(code = 'A1', rgb(0, 0, 255), rgb(255, 0, 0))"},
          {"name": "long_t", "kind": "text", "x": 800, "y": 20, "w": 160, "h": 160,
           "text": "甲乙丙丁戊己庚辛壬癸"}
        ]
      }
    })json")
        .arg(picture);
}

TEST_F(SamePaint, FormObjectsLookTheSameOnScreenAndOnPaper) {
    // A picture named the Windows way: its folder and file joined with a backslash.
    QImage square(8, 8, QImage::Format_RGB32);
    square.fill(QColor(0, 0, 200));
    ASSERT_TRUE(square.save(dir.filePath(QStringLiteral("sq.png"))));
    QString picture = dir.path() + QStringLiteral("\\sq.png");
    picture.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));  // inside a JSON text
    show(formView(picture), {"A1", "B2"}, {"Y", "N"});
    const QColor ground(0xff, 0xff, 0xc0);
    compare(
        {
            {"the view's background", {300, 50, 1, 1}, colorAt, "#ffffc0"},
            {"a background expression, row 1", {42, 15, 1, 1}, colorAt, "#ff0000"},
            {"a background expression, row 2", {42, 70, 1, 1}, colorAt, "#00a000"},
            {"a lowered border's shaded top", {42, 5, 1, 1}, colorAt, "#808080"},
            {"a lowered border's shaded left", {7, 15, 1, 1}, colorAt, "#808080"},
            {"a lowered border's light bottom", {42, 24, 1, 1}, colorAt, "#ffffff"},
            {"a lowered border's light right", {76, 15, 1, 1}, colorAt, "#ffffff"},
            {"a picture named with a backslash", {112, 15, 1, 1}, colorAt, "#0000c8"},
            {"a check box that is on", {7, 30, 70, 20}, checkBox, "13x13 ticked"},
            {"a check box that is off", {7, 85, 70, 20}, checkBox, "13x13 empty"},
            {"a colour expression of a text, row 1", {98, 30, 70, 20}, inkOf(ground), "blue"},
            {"a colour expression of a text, row 2", {98, 85, 70, 20}, inkOf(ground), "red"},
            {"a text two lines high wraps: ink at its top",
             {175, 5, 35, 8},
             inkOf(ground),
             "black"},
        },
        0, "same_form");
}

// A grid of the columns `code` and `flag` showing `objects`: 18 pixels a row below a heading
// band of 20.
QString gridView(const QString& objects) {
    return QStringLiteral(R"json({
      "name": "dw_same_grid",
      "columns": [{"name": "code", "type": "char(6)"}, {"name": "flag", "type": "char(1)"}],
      "presentation": {
        "style": "grid", "header": 80, "detail": 72,
        "print": {"margins": [0, 0, 0, 0], "orientation": "portrait"},
        "objects": [%1]
      }
    })json")
        .arg(objects);
}

TEST_F(SamePaint, GridCellsAndRulesLookTheSameOnScreenAndOnPaper) {
    const QString grid = gridView(QStringLiteral(R"json(
          {"name": "code_t", "kind": "text", "band": "header", "x": 0, "w": 320, "text": "编码",
           "color": "#ff0000"},
          {"name": "code", "kind": "column", "x": 0, "w": 320,
           "backgroundexpr": "if(code = 'C3', rgb(0, 0, 255), rgb(255, 255, 0))"},
          {"name": "flag_t", "kind": "text", "band": "header", "x": 320, "w": 320, "text": "合格"},
          {"name": "flag", "kind": "column", "x": 320, "w": 320,
           "edit": {"style": "checkbox", "on": "Y", "off": "N", "text": ""}})json"));
    show(grid, {"A1", "B2", "C3"}, {"N", "Y", "Y"});
    // 18 pixels a row; the columns are 70 pixels wide.
    compare(
        {
            {"row 1's background expression", {35, 2, 1, 1}, colorAt, "#ffff00"},
            {"row 3's background expression", {35, 38, 1, 1}, colorAt, "#0000ff"},
            {"the rule right of the first column", {69, 8, 1, 1}, colorAt, "#c0c0c0"},
            {"the rule below row 2", {35, 35, 1, 1}, colorAt, "#c0c0c0"},
            {"a check box of row 1", {70, 0, 69, 17}, checkBox, "13x13 empty"},
            {"a check box of row 2", {70, 18, 69, 17}, checkBox, "13x13 ticked"},
        },
        20, "same_grid");

    // The heading: the screen's heading widget and the paper's heading band.
    const QImage onScreen = dw->heading()->grab().toImage();
    const QImage onPaper = paper().copy(0, 0, onScreen.width(), 20);
    for (const auto& [what, image] :
         {std::pair{"on the screen", onScreen}, std::pair{"on paper", onPaper}}) {
        EXPECT_EQ(inkOf(Qt::white)(image, {2, 2, 66, 16}), "red") << "the first heading " << what;
        EXPECT_EQ(inkOf(Qt::white)(image, {72, 2, 66, 16}), "black")
            << "the second heading " << what;
        EXPECT_EQ(colorAt(image, {69, 10, 1, 1}), "#c0c0c0") << "the rule between " << what;
    }
}

// The columns where a region holds dark pixels, as "first..last": where a text's ink starts and
// ends across.
QString inkAcross(const QImage& image, const QRect& where) {
    int first = -1;
    int last = -1;
    for (int x = where.left(); x <= where.right(); ++x) {
        for (int y = where.top(); y <= where.bottom(); ++y) {
            if (image.pixelColor(x, y).value() < 128) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return QStringLiteral("%1..%2").arg(first).arg(last);
}

// A heading that needs its column's whole width (its inner margin given up) shows whole on
// paper too: the paper's text takes the same share of its column as the screen's.
TEST_F(SamePaint, AHeadingThatFillsItsColumnShowsAsWholeOnPaper) {
    // 242 units: 53 pixels, one more than the 10-point heading's 52.
    show(gridView(QStringLiteral(R"json(
          {"name": "code_t", "kind": "text", "band": "header", "x": 0, "w": 242,
           "text": "货品编码", "align": "center"},
          {"name": "code", "kind": "column", "x": 0, "w": 242})json")),
         {"A1"}, {"Y"});
    const QImage onScreen = dw->heading()->grab().toImage();
    const QImage onPaper = paper().copy(0, 0, onScreen.width(), 20);
    const QRect heading(0, 0, 52, 20);  // left of the ruled line
    const QString screenInk = inkAcross(onScreen, heading);
    EXPECT_EQ(inkAcross(onPaper, heading), screenInk)
        << "the screen's ink runs " << screenInk.toStdString();
}

// A view's font is the same on the screen and on paper: its exact weight (not only bold or not)
// and its size in points, whatever the scale of the painter.
TEST(SameFont, WeightIsExactAndSizeFollowsTheScale) {
    struct Case {
        int weight;
        QFont::Weight expected;
    } cases[] = {
        {100, QFont::Thin},   {400, QFont::Normal}, {500, QFont::Medium}, {600, QFont::DemiBold},
        {700, QFont::Bold},   {900, QFont::Black},  {50, QFont::Thin},  // below the lightest
        {1000, QFont::Black},                                           // above the heaviest
    };
    const paint::ViewPainter onScreen(96);
    const paint::ViewPainter onPaper(kPaintDpi);
    for (const Case& c : cases) {
        view::Font f;
        f.weight = c.weight;
        EXPECT_EQ(onScreen.fontOf(f).weight(), c.expected) << "weight " << c.weight;
        EXPECT_EQ(onPaper.fontOf(f).weight(), c.expected) << "weight " << c.weight;
    }
    view::Font nine;
    nine.size = 9;
    EXPECT_EQ(onScreen.fontOf(nine).pixelSize(), 12) << "9 points at 96 dpi";
    EXPECT_EQ(onPaper.fontOf(nine).pixelSize(), 120) << "the same at ten times the dots";
    EXPECT_EQ(onScreen.fontOf(nine).family(), onPaper.fontOf(nine).family());
    view::Font ten;  // 13⅓ pixels on the screen, shown in 13
    ten.size = 10;
    EXPECT_EQ(onScreen.fontOf(ten).pixelSize(), 13) << "10 points at 96 dpi";
    EXPECT_EQ(onPaper.fontOf(ten).pixelSize(), 130) << "the screen's 13 pixels, not 133 dots";
}

}  // namespace
}  // namespace dulo::report
