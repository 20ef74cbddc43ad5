// A hundred opens and closes of the product editor leave nothing behind (the sanitizer build
// checks every allocation; here the heap in use must come back).

#include "editor/PluginInterfaceFactory.h"
#include "editor/support/EditorFixture.h"
#include "editor/support/ProductEditorFixture.h"

#include <malloc.h>

#include <stdexcept>

namespace editor_test {
namespace {

class ProductEditorLifetime : public ProductEditorTest {
protected:
    void openAndClose(int times) {
        for (int i = 0; i < times; ++i) {
            openEditor();
            deliver();
            ui->render();
            closeEditor();
        }
    }
};

TEST_F(ProductEditorLifetime, AHundredOpensAndClosesLeaveTheHeapAsTheyFoundIt) {
    closeEditor();
    // What lives as long as the process (caches of the text rendering among it) reaches its
    // working size during the first openings; from then on the heap must stay put.
    openAndClose(20);
    const size_t before = mallinfo2().uordblks;
    openAndClose(100);
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + 16 * 1024) << "grew by " << (after - before) << " bytes";
}

// The factory makes the product's editor for the product's engine only; refusing another, it
// still frees the user interface it was handed, window picture and all.
TEST_F(ProductEditorLifetime, TheFactoryRefusesAnotherEngineAndFreesTheUserInterface) {
    closeEditor();
    EditorTestEngine other;
    RecordingHost host(&other);
    auto refuse = [&] {
        EXPECT_THROW(createPluginInterfaceInstance(
                         new gui::OffscreenInterface(gui::Rect(0, 0, 640, 513)), &other, &host),
                     std::invalid_argument);
    };
    refuse();
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 10; ++i)
        refuse();
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + 16 * 1024) << "grew by " << (after - before) << " bytes";
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
} // namespace editor_test
