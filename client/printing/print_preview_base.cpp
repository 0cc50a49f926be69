/*
 * Holds what both preview windows share. wire stores the window's controls and connects their
 * events. openPreview clones the caller's view into copy_, builds report_ on it and shows it. The
 * handlers then change zoom, magnification, page display and print settings on that copy alone.
 * printOptions reads the options dialog's answer into the ii_ and is_ fields, and printCopy turns
 * those into a list of pages and hands the job to the print sink. Each handler and openPreview
 * dereference c_, so wire must run first.
 */
#include "client/printing/print_preview_base.h"

#include <QDir>
#include <QMetaObject>

#include "client/printing/w_print_setup.h"
#include "runtime/report/pagerange.h"
#include "runtime/report/printsink.h"
#include "runtime/ui/message.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

PrintPreviewBase::PrintPreviewBase(const ui::WindowSettings& settings) : Window(settings) {}

PrintPreviewBase::~PrintPreviewBase() = default;

void PrintPreviewBase::wire(const PreviewControls& controls) {
    // PreviewControls holds references and cannot be assigned, so the optional builds it in place.
    c_.emplace(controls);
    const PreviewControls& c = *c_;
    c.st_scale.setEnabled(false);
    c.st_1.setEnabled(false);
    c.st_font.setEnabled(false);
    c.cbx_rule.setChecked(true);
    c.em_page.setReadOnly(true);
    c.em_page.setFrame(false);
    c.em_page.setTextColor(Qt::red);
    // This text shows until openPreview calls ue_set_page.
    c.em_page.setText(QStringLiteral("99/99"));
    for (const char* item : {"500%", "200%", "150%", "125%", "100%", "75%", "50%", "25%", "10%"}) {
        c.ddlb_pre.addItem(QString::fromLatin1(item));
    }
    c.zoomField.setAlignment(Qt::AlignCenter);  // the step buttons cover both ends
    c.zoomDown.bringToTop();
    c.zoomUp.bringToTop();

    // Both events go through postSetPage, so page and count are read after the scroll or row
    // change has taken effect.
    connect(&c.dw_print, &ui::PreviewControl::scrollVertical, this, &PrintPreviewBase::postSetPage);
    connect(&c.dw_print, &ui::PreviewControl::rowFocusChanged, this,
            &PrintPreviewBase::postSetPage);
    connect(&c.cbx_rule, &ui::CheckBox::clicked, this,
            [this] { c_->dw_print.setRulers(c_->cbx_rule.checked()); });
    connect(&c.ddlb_pre, &ui::DropDownListBox::selectionchanged, this,
            &PrintPreviewBase::applyMagnification);
    connect(&c.ddlb_pre, &ui::DropDownListBox::modified, this,
            &PrintPreviewBase::applyMagnification);
    connect(&c.zoomDown, &QPushButton::clicked, this, [this] { stepZoom(-5); });
    connect(&c.zoomUp, &QPushButton::clicked, this, [this] { stepZoom(5); });
    connect(&c.zoomField, &ui::EditMask::modified, this, &PrintPreviewBase::applyZoom);
    connect(&c.cb_first, &QPushButton::clicked, this, [this] { c_->dw_print.scrollToRow(0); });
    connect(&c.cb_prior, &QPushButton::clicked, this, [this] { c_->dw_print.scrollPriorPage(); });
    connect(&c.cb_next, &QPushButton::clicked, this, [this] { c_->dw_print.scrollNextPage(); });
    connect(&c.cb_last, &QPushButton::clicked, this, [this] { c_->dw_print.scrollToRow(9999999); });
    connect(&c.cb_printer, &QPushButton::clicked, this, &PrintPreviewBase::printerSetup);
    connect(&c.cb_option, &QPushButton::clicked, this, &PrintPreviewBase::printOptions);
    connect(&c.cb_print, &QPushButton::clicked, this, [this] { cb_print_clicked(); });
}

void PrintPreviewBase::openPreview(bool regroup) {
    const PreviewControls& c = *c_;
    // idw_data is null when the message's object is not a DataStore. An empty store is then
    // previewed, and the row buttons are disabled below.
    idw_data = qobject_cast<view::DataStore*>(ui::message().powerObjectParm.data());
    copy_ = idw_data != nullptr ? idw_data->clone() : std::make_unique<view::DataStore>();
    if (regroup) {
        // Groups are calculated after sorting, so they follow the sorted row order.
        copy_->sort();
        copy_->groupCalc();
    }
    report_ = std::make_unique<report::Report>(*copy_, report::printSink().paper());
    bool ok = false;
    // The copy's own zoom is used only when it reads as a positive number; otherwise the report
    // keeps its default.
    const int zoom = copy_->describe(QStringLiteral("DataWindow.Zoom")).toInt(&ok);
    if (ok && zoom > 0) {
        report_->setZoom(zoom);
    }
    c.dw_print.setReport(report_.get());
    c.dw_print.setRulers(true);
    ue_set_page();
    setTitle(report_->documentName() + QStringLiteral("  预览"));
    c.ddlb_pre.selectItem(QStringLiteral("100%"));
    c.zoomField.setText(QStringLiteral("100"));
    // With no rows, printing, printer choice and paging are disabled.
    const bool rows = report_->hasRows();
    for (ui::Button* b :
         {&c.cb_printer, &c.cb_print, &c.cb_first, &c.cb_last, &c.cb_prior, &c.cb_next}) {
        b->setEnabled(rows);
    }
}

void PrintPreviewBase::ue_set_page() {
    ii_pagecount = c_->dw_print.pageCount();
    c_->em_page.setText(QString::number(c_->dw_print.currentPage()) + u'/' +
                        QString::number(ii_pagecount));
}

// The page display follows a scroll or a row change once it has been completed.
void PrintPreviewBase::postSetPage() {
    QMetaObject::invokeMethod(this, &PrintPreviewBase::ue_set_page, Qt::QueuedConnection);
}

// The list's text up to its first "%" is the display scale; a text without "%", or without a
// number before it, reads as 0, which leaves the display as it is.
void PrintPreviewBase::applyMagnification() {
    const QString text = c_->ddlb_pre.text();
    const qsizetype percent = text.indexOf(u'%');
    // For example, " 75 %" gives " 75 ", which is trimmed to 75.
    c_->dw_print.setMagnification(percent < 0 ? 0 : text.left(percent).trimmed().toInt());
}

// The zoom field scales the content: empty is 100 (the field stays empty), below 50 is 50.
void PrintPreviewBase::applyZoom() {
    ui::EditMask& field = c_->zoomField;
    int scale = 100;
    if (!field.text().isEmpty()) {
        // A text that is not a number gives 0, so "abc" or "30" both end as 50, with the field
        // rewritten.
        scale = field.text().toInt();
    }
    if (scale < 50) {
        field.setText(QStringLiteral("50"));
        scale = 50;
    }
    // Before openPreview there is no report, so only the field changes.
    if (report_ != nullptr) {
        report_->setZoom(scale);
        c_->dw_print.reportChanged();
    }
}

void PrintPreviewBase::stepZoom(int delta) {
    ui::EditMask& field = c_->zoomField;
    if (field.text().isEmpty()) {
        field.setText(QStringLiteral("100"));
    }
    // The field holds three digits: a step past 999 stays at 999.
    field.setText(QString::number(std::min(999, field.text().toInt() + delta)));
    applyZoom();
}

// The copy follows the paper chosen; the magnification shown is applied again.
void PrintPreviewBase::printerSetup() {
    report::printSink().printSetup(this);
    if (report_ != nullptr) {
        // The paper now chosen in the print sink becomes the report's fallback paper, and the
        // display is laid out again.
        report_->setFallbackPaper(report::printSink().paper());
        c_->dw_print.reportChanged();
    }
    applyMagnification();
}

void PrintPreviewBase::printOptions() {
    ui::open<w_print_setup>();
    const ui::Message& answer = ui::message();
    // Given up (-1) or closed by its title bar (no text): nothing changes.
    if (answer.doubleParm == -1 || answer.stringParm.isEmpty()) {
        return;
    }
    const QString s = answer.stringParm;
    const int p1 = s.indexOf(u'&');
    // The second '&' is searched for after the first. "2&1-3,5&2" gives mode 2, range "1-3,5" and
    // 2 copies.
    const int p2 = s.indexOf(u'&', p1 + 1);
    if (p1 < 0 || p2 < 0) {
        return;
    }
    ii_print_mode = s.left(p1).toInt();
    is_print_range = s.mid(p1 + 1, p2 - p1 - 1);
    ii_print_copies = s.mid(p2 + 1).toInt();
    copyCopies_ = ii_print_copies;
    if (ii_print_mode == 3) {
        // The current page is fixed when the options are taken, so later scrolling does not change
        // which page prints; printCopy leaves this range alone in mode 3.
        copyPageRange_ = QString::number(c_->dw_print.pageOfCurrentRow());
    }
}

bool PrintPreviewBase::printCopy() {
    copyCopies_ = ii_print_copies;
    // Mode 1 prints every page. Mode 2 takes the range only when isPageRange accepts it; otherwise
    // the previous copyPageRange_ stays.
    if (ii_print_mode == 1) {
        copyPageRange_.clear();
    } else if (ii_print_mode == 2 && report::isPageRange(is_print_range)) {
        copyPageRange_ = is_print_range;
    }
    report::PrintJob job;
    job.copies = copyCopies_;
    job.documentName = report_->documentName();
    if (copyPageRange_.isEmpty()) {
        // An empty range means pages 1 to pageCount.
        for (int page = 1; page <= report_->pageCount(); ++page) {
            job.pages.push_back(page);
        }
    } else {
        // A range that does not parse gives no pages, which the check below reports.
        job.pages = report::parsePageRange(copyPageRange_, report_->pageCount())
                        .value_or(std::vector<int>{});
    }
    // Nothing printed is said at once; the preview stays, so the operator can choose again.
    if (job.pages.empty()) {
        ui::messageBox(QStringLiteral("提示"),
                       QStringLiteral("打印范围内没有可以打印的页,没有打印任何内容"));
        return false;
    }
    if (!report::printSink().print(*report_, job)) {
        ui::messageBox(QStringLiteral("提示"), QStringLiteral("打印失败,没有打印任何内容"),
                       ui::Icon::Exclamation);
        return false;
    }
    // Without a printer the pages go into a file: the operator must learn where.
    if (const QString file = report::printSink().printedFile(); !file.isEmpty()) {
        ui::messageBox(QStringLiteral("提示"),
                       QStringLiteral("没有使用打印机,打印内容已存到文件:\n%1")
                           .arg(QDir::toNativeSeparators(file)));
    }
    return true;
}

}  // namespace dulo::client
