// Entry of the Windows test program: the application object is initialised once, as the
// converter's own entry does, before any form is made.
#include <gtest/gtest.h>

#include "app/product.h"
#include "forms/application.h"

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    forms::Application& app = forms::application();
    app.initialize();
    app.title = folio::product::kName;
    int result = RUN_ALL_TESTS();
    app.shutdown();
    return result;
}
