#pragma once
// The checks of a window as it stands on the screen. Each answers its findings as sentences
// that name the control and the text; none means the window passed.

#include <QImage>
#include <QStringList>

class QWidget;

namespace dulo::report {
class Report;
}

namespace dulo::ui {
class Window;
class DataWindow;
}  // namespace dulo::ui

namespace dulo::screen {

// A control as the operator would point at it: its kind, its text and its place.
QString describe(QWidget& control);

// The window lies on the screen, and a sheet within its frame's client area.
QStringList placementFaults(ui::Window& w);
// Every control shown lies inside the window.
QStringList controlsOutside(ui::Window& w);
// Texts painted beyond the room they were given: captions, field texts, cells, headings.
QStringList clippedTexts(ui::Window& w);
// The objects a view shows (cells of every row in view, headings, a form's labels and fields):
// each text keeps clear of its object's box, and each box lies inside the window.
QStringList objectFaults(ui::Window& w, ui::DataWindow& dw);
// Every text of every page of the report keeps clear of its object's box and lies on the page.
QStringList pageFaults(const report::Report& r);
// An open cell editor stands on its cell, and shows what the cell shows under it.
QStringList editorFaults(ui::DataWindow& dw);
// Every print preview control of the window shows a page: paper white and some ink on it; and
// its report's pages pass pageFaults().
QStringList previewFaults(ui::Window& w);

// All of the above for the window and its grids.
QStringList surveyWindow(ui::Window& w);

// What the window shows, as the widget paints it (a sheet with its sub-window frame).
QImage shown(ui::Window& w);

}  // namespace dulo::screen
