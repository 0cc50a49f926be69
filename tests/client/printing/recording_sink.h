#pragma once

// A printer for the tests: keeps every job it is given and never touches a real printer.

#include <vector>

#include "runtime/report/printsink.h"

namespace dulo::client::testing {

class RecordingSink : public report::PrintSink {
  public:
    struct Job {
        std::vector<int> pages;
        int copies = 0;
        QString documentName;
    };

    RecordingSink() : former_(report::setPrintSink(this)) {}
    ~RecordingSink() override { report::setPrintSink(former_); }

    bool print(const report::Report&, const report::PrintJob& job) override {
        jobs.push_back({job.pages, job.copies, job.documentName});
        return !failing;
    }
    QString printedFile() const override { return {}; }
    void printSetup(QWidget*) override { ++setups; }
    report::Paper paper() const override { return {}; }

    std::vector<Job> jobs;
    int setups = 0;
    bool failing = false;  // the printer refuses the job

  private:
    report::PrintSink* former_;
};

}  // namespace dulo::client::testing
