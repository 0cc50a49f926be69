#pragma once
// The help window: help.doc of the working folder, scrolled to the topic whose key the opener
// passes. Modal; hands nothing back.

#include "runtime/ui/richtext.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_help : public ui::Window {
    Q_OBJECT
  public:
    w_help();

    ui::RichText rte_1{this, {27, 32, 2190, 900}};

  protected:
    void open() override;
};

}  // namespace dulo::client
