#pragma once
// The store selectors of the stock windows: the store list behind them, the look-up of a chosen
// store name, and the filter on its code.

#include <QString>

namespace dulo::view {
class DataStore;
}
namespace dulo::ui {
class DropDownListBox;
}

namespace dulo::client {

// Binds the store list to `sqlca`, reads it and adds its names to the selector in list order,
// after `first` when given; selects item 1. Answers the number of stores.
int fillStoreSelector(view::DataStore& stores, ui::DropDownListBox& selector,
                      const QString& first = QString());

// The code of the first store of that name in the list; "" when none has it, which no stock
// row carries.
[[nodiscard]] QString storeCodeOf(const view::DataStore& stores, const QString& name);

// The filter condition sc_id="CODE", the code quoted so that it reads back as it is.
[[nodiscard]] QString storeCondition(const QString& code);

}  // namespace dulo::client
