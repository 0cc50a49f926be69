/*
 * Sends reports to a printer, or to a PDF file when the machine has none. A test can put in
 * another sink through a process-wide pointer that printSink() checks before falling back to its
 * own static printer. Either sink ends in printPages, which sets the report's sheet on the device
 * and paints every page of every copy through Report::paintPage.
 */
#include "runtime/report/printsink.h"

#include <QDir>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>

namespace dulo::report {

PrintSink::~PrintSink() = default;

namespace {

PrintSink* installed = nullptr;

}  // namespace

PrinterSink::PrinterSink() : printer_(QPrinter::HighResolution) {
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        printer_.setOutputFormat(QPrinter::PdfFormat);
    }
}

bool PrinterSink::print(const Report& report, const PrintJob& job) {
    // A PDF without a file name gets one from the document's name ("report" when it has none) in
    // the working folder. namedFile_ marks that name so it is cleared after this job and not
    // reused for the next one.
    if (printer_.outputFormat() == QPrinter::PdfFormat && printer_.outputFileName().isEmpty()) {
        const QString name =
            job.documentName.isEmpty() ? QStringLiteral("report") : job.documentName;
        printer_.setOutputFileName(QDir::current().filePath(name + QStringLiteral(".pdf")));
        namedFile_ = true;
    }
    printer_.setDocName(job.documentName);
    printer_.setFullPage(true);
    printer_.setCopyCount(1);  // copies are painted one after the other
    const bool printed = printPages(report, job, printer_);
    printedFile_ = printed && printer_.outputFormat() == QPrinter::PdfFormat
                       ? printer_.outputFileName()
                       : QString();
    if (namedFile_) {
        printer_.setOutputFileName({});  // the next document gets a file of its own name
        namedFile_ = false;
    }
    return printed;
}

void PrinterSink::printSetup(QWidget* parent) {
    QPrintDialog dialog(&printer_, parent);
    // The job chooses the pages, so the dialog offers no page range.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.exec();
    namedFile_ = false;
}

Paper PrinterSink::paper() const {
    const QPageLayout layout = printer_.pageLayout();
    return {layout.pageSize(), layout.orientation()};
}

PrintSink& printSink() {
    static PrinterSink application;
    return installed != nullptr ? *installed : application;
}

PrintSink* setPrintSink(PrintSink* sink) {
    PrintSink* former = installed;
    installed = sink;
    return former;
}

bool printPages(const Report& report, const PrintJob& job, QPagedPaintDevice& device) {
    if (job.pages.empty() || job.copies < 1) {
        return false;
    }
    device.setPageLayout(report.pageLayout());
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    // Maps paint coordinates to the device: a 1200 dpi device gives 1.25, so 960 paint dots span
    // one inch.
    const double scale = device.logicalDpiX() / kPaintDpi;
    bool first = true;
    for (int copy = 0; copy < job.copies; ++copy) {
        for (const int page : job.pages) {
            // A new page comes before every page but the first; pages {1,3} with two copies come
            // out as 1,3,1,3.
            if (!first && !device.newPage()) {
                painter.end();
                return false;
            }
            first = false;
            painter.save();
            painter.scale(scale, scale);
            report.paintPage(page, painter);
            painter.restore();
        }
    }
    return painter.end();
}

}  // namespace dulo::report
