// Entry of the Windows test program: the application object is initialised once, as the
// converter's own entry does, before any form is made.
#include <gtest/gtest.h>

#include "platform/product.h"
#include "forms/application.h"
#include "gui_support.h"

namespace {

// Every main window loads the stored defaults as it starts and saves the viewer options as
// it closes; all tests share one registry. Each test starts without the key, so no test
// sees what another one left behind.
class FreshSettingsPerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { testsupport::removeSettingsKey(); }
    void OnTestEnd(const testing::TestInfo&) override { testsupport::removeSettingsKey(); }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshSettingsPerTest);
    forms::Application& app = forms::application();
    app.initialize();
    app.title = folio::product::kName;
    int result = RUN_ALL_TESTS();
    app.shutdown();
    return result;
}
