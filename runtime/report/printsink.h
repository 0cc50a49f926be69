#pragma once

// Where printed pages go. The application prints to its printer; a test installs a sink of its
// own that records the jobs. Either way the pages come from Report::paintPage.

#include <QPrinter>
#include <QString>

#include <vector>

#include "runtime/report/report.h"

class QPagedPaintDevice;
class QWidget;

namespace dulo::report {

struct PrintJob {
    std::vector<int> pages;  // 1-based, in printing order
    int copies = 1;
    QString documentName;
};

class PrintSink {
  public:
    virtual ~PrintSink();
    // Prints the job; true only when it was handed to the printer.
    [[nodiscard]] virtual bool print(const Report& report, const PrintJob& job) = 0;
    // The file the last job printed went into instead of a printer, so that the operator can be
    // told where to find it; empty when it went to a printer.
    [[nodiscard]] virtual QString printedFile() const = 0;
    // The operator chooses the printer and its paper; the choice holds for the whole run.
    virtual void printSetup(QWidget* parent) = 0;
    // The paper of views that name none.
    [[nodiscard]] virtual Paper paper() const = 0;
};

// The application's printer. Without any printer on the machine it prints to a PDF file
// (the document's name with ".pdf" in the working folder, unless the setup chose another file).
class PrinterSink : public PrintSink {
  public:
    PrinterSink();
    bool print(const Report& report, const PrintJob& job) override;
    QString printedFile() const override { return printedFile_; }
    void printSetup(QWidget* parent) override;
    Paper paper() const override;
    [[nodiscard]] QPrinter& printer() { return printer_; }

  private:
    QPrinter printer_;
    bool namedFile_ = false;  // the PDF file name was made from the document's name
    QString printedFile_;
};

// The sink printing goes to: the one installed, else the application's printer.
[[nodiscard]] PrintSink& printSink();
// Installs a sink (null: the application's printer again); answers the former one.
PrintSink* setPrintSink(PrintSink* sink);

// Paints the job's pages on a paged device (a printer or a PDF writer), all pages of one copy
// before the next copy. False when the device cannot be painted on or there is no page.
[[nodiscard]] bool printPages(const Report& report, const PrintJob& job, QPagedPaintDevice& device);

}  // namespace dulo::report
