// The editor on the main thread against the render call on the audio thread: program changes
// and learned controllers arrive as MIDI while the editor opens, is dragged, delivers the
// engine's events and closes, again and again.

#include "host/rtas/DigiPluginAdapter.h"
#include "host/support/ViewWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace host_test;

namespace {

// Zeroes the whole packet before filling it. The caller states how many of the three data bytes
// count: 3 for a controller, 2 for a program change.
SMIDIBufferedPacket packet(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2,
                           uint8_t length) {
    SMIDIBufferedPacket p{};
    p.fTime = time;
    p.fLength = length;
    p.fData[0] = status;
    p.fData[1] = data1;
    p.fData[2] = data2;
    return p;
}

TEST(EditorViewThreads, TheEditorComesAndGoesWhileMidiDrivesTheEngine) {
    ProductProcess product;
    hostsdk::HostProcess* host = product.host;
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> failed{false};
    // The lambda captures by reference, so host, stop, blocks and failed must outlive the thread,
    // and the join below must come before they go.
    std::thread audio([&] {
        std::vector<float> left(256), right(256), outLeft(256), outRight(256);
        const float* in[2] = {left.data(), right.data()};
        float* out[2] = {outLeft.data(), outRight.data()};
        hostsdk::TransportState transport{0, 120.0, 4, 4, 1, 1, 0};
        // Runs until stop is set and for at least 50 blocks in any case, so the final count holds
        // even if the editor rounds finish first.
        for (int n = 0; !stop.load() || n < 50; ++n) {
            const uint8_t value = uint8_t(n % 128);
            // Controllers the factory map learned (feedback, filter frequency, wet level), and
            // now and then a program change.
            std::vector<SMIDIBufferedPacket> midi = {packet(0, 0xB0, 16, value, 3),
                                                     packet(10, 0xB0, 74, uint8_t(127 - value), 3),
                                                     packet(20, 0xB0, 91, value, 3)};
            // Blocks 0, 40, 80 and 120 select programs 0 to 3, and block 160 starts again at 0.
            if (n % 40 == 0)
                midi.push_back(packet(30, 0xC0, uint8_t((n / 40) % 4), 0, 2));
            // A failure is only flagged here; the main thread checks it after the join.
            if (host->Render(in, out, 256, midi.data(), int32_t(midi.size()), &transport) != noErr)
                failed.store(true);
            transport.sampleLocation += 256;
            ++blocks;
        }
    });

    HostWindow w;
    HostWindow::makeOffscreen(w, product.width, product.height);
    // Rect takes top, left, bottom, right, so the height comes before the width.
    Rect all{0, 0, int16_t(product.height), int16_t(product.width)};
    for (int round = 0; round < 15; ++round) {
        ASSERT_EQ(noErr, host->OpenView(&w.port)) << host->GetLastError();
        // Fetched again after each OpenView, because the previous round ended with CloseView.
        hostsdk::ViewEvents* events = w.window.events;
        ASSERT_NE(nullptr, events);
        auto control =
            findParameterControl(product.adapter->getEditor(), product.width, product.height);
        ASSERT_TRUE(control);
        const gui::Point p = control->first;
        for (int drag = 0; drag < 5; ++drag) {
            events->Mouse(hostsdk::cMousePress, p.x, p.y, 0);
            // The five drags move up by 0, 10, 20, 0 and 10 units, so a press and release without
            // movement is covered too.
            events->Mouse(hostsdk::cMouseDrag, p.x, p.y - 10 * (drag % 3), 0);
            events->Mouse(hostsdk::cMouseRelease, p.x, p.y - 10 * (drag % 3), 0);
            events->AdvanceClock(50);
        }
        host->DrawView(&all);
        ASSERT_EQ(noErr, host->CloseView());
    }
    stop.store(true);
    audio.join();
    EXPECT_FALSE(failed.load());
    EXPECT_GE(blocks.load(), 50);
}

} // namespace
