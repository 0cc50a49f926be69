// Each product window's help button opens the help at its own topic.

#include "client/app/w_help.h"
#include "client/products/w_prd_detail.h"
#include "client/products/w_prd_list.h"
#include "client/products/w_prd_mtrl_cmpt.h"
#include "runtime/ui/message.h"
#include "tests/client/products/products_fixture.h"

namespace dulo::client::testing {
namespace {

using ProductHelp = ProductsDatabase;

// The help window opens as a response window, so the handler must be set before the click. It
// records the topic passed in the message's string parameter and closes the window so that the
// click can return.
TEST_F(ProductHelp, EachWindowOpensItsTopic) {
    addProduct("P00001");
    ui::testing::Driver d;
    QStringList topics;
    auto help = [&](ui::Button& button) {
        d.onResponse<w_help>([&](w_help& h) {
            topics << ui::message().stringParm;
            ui::close(&h);
        });
        d.click(button);
    };
    help(d.open<w_prd_list>()->cb_help);
    help(d.open<w_prd_detail>(QStringLiteral("P00001"))->cb_help);
    help(d.open<w_prd_mtrl_cmpt>()->cb_help);
    // The list and the detail window share one topic, while the requirements window has its own.
    EXPECT_EQ(topics, QStringList({"标题06", "标题06", "标题10"}));
}

}  // namespace
}  // namespace dulo::client::testing
