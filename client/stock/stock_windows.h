#pragma once
// The stock windows that the main menu opens by name.

namespace dulo::client {

class WindowCatalog;

// Adds w_store_query, w_init_store, w_set_store_limit and w_store_alarm to the catalog; called
// once at start.
void registerStockWindows(WindowCatalog& catalog);

}  // namespace dulo::client
