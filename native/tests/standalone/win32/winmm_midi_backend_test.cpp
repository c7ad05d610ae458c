// The WinMM MIDI backend against a stand-in driver: port names for repeated products, input
// through the driver's callback with its own buffers (notes, running status, SysEx across
// buffers, broken messages), outputs for short and long messages, and ports that fail to open
// or are unplugged while open.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "fake_winmm.h"
#include "standalone/win32/winmm_midi_backend.h"

namespace korvane::standalone {
namespace {

using namespace std::chrono_literals;
using testing::FakeWinMm;
using win32::WinMmMidiBackend;
using Bytes = std::vector<std::uint8_t>;

// Connects a real backend to a scripted driver and checks both ends. A test adjusts the driver's
// ports and results, gets a backend from makeBackend, and opens ports by id. Input is injected
// with receiveShort and receiveLong and arrives in received through the handler; output and the
// order of driver calls are read back from sent(), calls() and openedInputs. The driver belongs to
// the fixture and the backend to the test body, so the driver is still there while the backend
// closes its ports.
class WinMmWithFakeDriver : public ::testing::Test {
protected:
    void SetUp() override {
        // The two equal names sit at indices 0 and 2 with another product between them, so a
        // port's count within its name differs from its device index.
        driver.inputs = {{L"USB MIDI"}, {L"Keystation"}, {L"USB MIDI"}};
        driver.outputs = {{L"USB MIDI"}, {L"Synth"}};
    }

    std::unique_ptr<WinMmMidiBackend> makeBackend() {
        auto backend = std::make_unique<WinMmMidiBackend>(driver.api());
        // Set before any port is opened, so no message can arrive without a handler. The handler
        // captures the fixture, so the backend must not outlive it.
        backend->setInputHandler([this](const std::uint8_t* bytes, std::size_t length) {
            const std::lock_guard guard(lock);
            // Copies the bytes, so the record does not depend on the driver's buffer after the
            // callback returns.
            received.emplace_back(bytes, bytes + length);
        });
        return backend;
    }

    FakeWinMm driver;
    std::mutex lock;
    std::vector<Bytes> received;
};

TEST_F(WinMmWithFakeDriver, NamesRepeatedProductsWithACountPerDirection) {
    const auto backend = makeBackend();
    EXPECT_EQ(backend->midiApiId(), "winmm");
    const std::vector<MidiPortInfo> inputs = backend->inputPorts();
    ASSERT_EQ(inputs.size(), 3u);
    // The id counts from 1 within a name, the shown name gets a suffix only from the second on,
    // and the legacy name ends in the device index. Device 2 is the second "USB MIDI": id "USB
    // MIDI#2", name "USB MIDI (2)", legacy name "USB MIDI 2".
    EXPECT_EQ(inputs[0].id, "USB MIDI#1");
    EXPECT_EQ(inputs[0].name, "USB MIDI");
    EXPECT_EQ(inputs[0].legacyName, "USB MIDI 0");
    EXPECT_EQ(inputs[1].id, "Keystation#1");
    EXPECT_EQ(inputs[2].id, "USB MIDI#2");
    EXPECT_EQ(inputs[2].name, "USB MIDI (2)");
    EXPECT_EQ(inputs[2].legacyName, "USB MIDI 2");
    EXPECT_EQ(inputs[2].deviceIndex, 2u);
    const std::vector<MidiPortInfo> outputs = backend->outputPorts();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].id, "USB MIDI#1") << "outputs count on their own";
    EXPECT_EQ(outputs[1].name, "Synth");
}

TEST_F(WinMmWithFakeDriver, OpensAPortByIdWhateverItsIndexNow) {
    driver.inputs[1].present = false;  // the Keystation is unplugged: indices move down
    const auto backend = makeBackend();
    // One id is unplugged and one is asked for twice. The result lists only what is open, and the
    // repeated id opens a single port.
    EXPECT_EQ(backend->setOpenInputs({"USB MIDI#2", "Keystation#1", "USB MIDI#2"}),
              std::vector<std::string>{"USB MIDI#2"});
    ASSERT_EQ(driver.openedInputs.size(), 1u);
    // The fake records the position in driver.inputs, which is still 2 although this is now the
    // second of two ports present.
    EXPECT_EQ(driver.openedInputs[0].device, 2u);
    // A started port must already hold its full set of buffers, since long messages are received
    // into them.
    EXPECT_EQ(driver.openedInputs[0].queued.size(), WinMmMidiBackend::kInputBuffers);
    EXPECT_TRUE(driver.openedInputs[0].started);
}

TEST_F(WinMmWithFakeDriver, DeliversShortMessagesAndSysexAcrossBuffersThroughTheCallback) {
    const auto backend = makeBackend();
    ASSERT_EQ(backend->setOpenInputs({"Keystation#1"}).size(), 1u);
    // The status is in the lowest byte and the data bytes follow upwards, so 0x00643C90 is
    // delivered as 90 3C 64. The status also sets the length: C0 gives two bytes and F8 one.
    driver.receiveShort(0, 0x00643C90);  // note on
    // The lowest byte, 0x3E, is below 0x80 and so is no status byte; nothing is delivered for it.
    driver.receiveShort(0, 0x0000403E);  // running status: not a message of its own
    driver.receiveShort(0, 0x00003C80);  // note off, velocity 0
    driver.receiveShort(0, 0x000005C0);  // program change
    driver.receiveShort(0, 0x000000F8);  // clock
    ASSERT_TRUE(driver.receiveLong(0, {0xF0, 0x43, 0x10}));
    // The F8 in the middle is a real-time byte, which MIDI allows inside a SysEx. It is delivered
    // at once as its own message and left out of the SysEx, which follows only when F7 arrives.
    ASSERT_TRUE(driver.receiveLong(0, {0x4C, 0xF8, 0x00}));
    ASSERT_TRUE(driver.receiveLong(0, {0x00, 0x7E, 0xF7}));
    EXPECT_EQ(received, (std::vector<Bytes>{{0x90, 0x3C, 0x64},
                                            {0x80, 0x3C, 0x00},
                                            {0xC0, 0x05},
                                            {0xF8},
                                            {0xF8},
                                            {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0xF7}}));
    EXPECT_EQ(driver.openedInputs[0].queued.size(), WinMmMidiBackend::kInputBuffers)
        << "every returned buffer is handed back";
}

TEST_F(WinMmWithFakeDriver, ABrokenLongMessageDropsTheSysexAndAnEmptyBufferIsNotHandedBack) {
    const auto backend = makeBackend();
    ASSERT_EQ(backend->setOpenInputs({"USB MIDI#1"}).size(), 1u);
    ASSERT_TRUE(driver.receiveLong(0, {0xF0, 0x01, 0x02}));
    // The error discards the F0 01 02 collected so far. The next buffer ends in F7 but has no
    // start to belong to, so nothing is delivered.
    ASSERT_TRUE(driver.receiveLong(0, {0x03}, MIM_LONGERROR));
    ASSERT_TRUE(driver.receiveLong(0, {0x04, 0xF7}));
    EXPECT_TRUE(received.empty());
    // All three buffers, the broken one included, went back to the driver.
    EXPECT_EQ(driver.openedInputs[0].queued.size(), WinMmMidiBackend::kInputBuffers);
    // A reset returns waiting buffers with no data in them. Handing such a buffer back would fill
    // the queue again while the port is closing, so it is kept and the queue is one shorter.
    ASSERT_TRUE(driver.receiveLong(0, {}));
    EXPECT_EQ(driver.openedInputs[0].queued.size(), WinMmMidiBackend::kInputBuffers - 1);
}

TEST_F(WinMmWithFakeDriver, ClosingStopsResetsAndUnpreparesBeforeClosingAndTakesNoBufferBack) {
    const auto backend = makeBackend();
    ASSERT_EQ(backend->setOpenInputs({"USB MIDI#1", "Keystation#1"}).size(), 2u);
    // The list is the complete set wanted: leaving out "USB MIDI#1" closes it, while the
    // Keystation stays open untouched.
    EXPECT_EQ(backend->setOpenInputs({"Keystation#1"}), std::vector<std::string>{"Keystation#1"});
    const FakeWinMm::OpenInput& closed = driver.openedInputs[0];
    EXPECT_TRUE(closed.closed);
    EXPECT_TRUE(closed.queued.empty()) << "the reset's returned buffers stay returned";
    EXPECT_EQ(closed.prepared, 0);
    const std::vector<std::string> calls = driver.calls();
    // The order matters to WinMM: a buffer cannot be unprepared while it is queued, and a port
    // cannot close while buffers are queued, so the reset comes before both. There is one
    // unprepare for each of the four buffers.
    const std::vector<std::string> expected = {"inStop 0", "inReset 0", "inUnprepare 0",
                                               "inUnprepare 0", "inUnprepare 0",
                                               "inUnprepare 0", "inClose 0"};
    ASSERT_GE(calls.size(), expected.size());
    // Only the last seven calls are compared, which leaves out those made while opening. The size
    // check above keeps end() - 7 within the vector.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 7, calls.end()), expected);
    EXPECT_FALSE(driver.openedInputs[1].closed);
}

TEST_F(WinMmWithFakeDriver, APortThatFailsToOpenOrStartIsLeftOutAndReleased) {
    driver.inputs[0].openResult = MMSYSERR_ALLOCATED;
    // This port opens and then fails to start, so unlike the one that fails to open it has buffers
    // to unprepare and a handle to close.
    driver.inputs[1].startResult = MMSYSERR_ERROR;
    driver.outputs[1].openResult = MMSYSERR_ALLOCATED;
    const auto backend = makeBackend();
    EXPECT_EQ(backend->setOpenInputs({"USB MIDI#1", "Keystation#1", "USB MIDI#2", "Nothing#1"}),
              std::vector<std::string>{"USB MIDI#2"});
    // A failed open leaves no entry and "Nothing#1" matches no port, so the entries are the
    // Keystation and the second "USB MIDI".
    ASSERT_EQ(driver.openedInputs.size(), 2u);
    EXPECT_TRUE(driver.openedInputs[0].closed) << "Keystation, which did not start";
    EXPECT_EQ(driver.openedInputs[0].prepared, 0);
    EXPECT_EQ(backend->setOpenOutputs({"USB MIDI#1", "Synth#1"}),
              std::vector<std::string>{"USB MIDI#1"});
}

TEST_F(WinMmWithFakeDriver, SendsShortMessagesPackedAndLongOnesUntilTheDriverIsDone) {
    const auto backend = makeBackend();
    ASSERT_EQ(backend->setOpenOutputs({"USB MIDI#1", "Synth#1"}).size(), 2u);
    const Bytes noteOn = {0x91, 0x40, 0x7F}, program = {0xC1, 0x07};
    const Bytes sysex = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // Four bytes are one more than a short message can carry, so this takes the long route
    // although it is not a SysEx.
    const Bytes longNotSysex = {0x90, 0x40, 0x7F, 0x41};
    backend->send(noteOn.data(), noteOn.size());
    backend->send(program.data(), program.size());
    backend->send(sysex.data(), sysex.size());
    backend->send(longNotSysex.data(), longNotSysex.size());
    // A length of 0 sends nothing, which leaves four messages to two ports: eight events.
    backend->send(sysex.data(), 0);
    const std::vector<FakeWinMm::OutputEvent> sent = driver.sent();
    ASSERT_EQ(sent.size(), 8u);
    // Each message goes to both ports before the next one, so message m for a port is at 2 * m +
    // port; the program change is at 2 and 3.
    for (std::size_t port = 0; port < 2; ++port) {
        // A short message is recorded as its four packed bytes, so unused ones show up as zeros.
        EXPECT_EQ(sent[0 + port].bytes, (Bytes{0x91, 0x40, 0x7F, 0x00}));
        EXPECT_FALSE(sent[0 + port].longMessage);
        EXPECT_EQ(sent[2 + port].bytes, (Bytes{0xC1, 0x07, 0x00, 0x00}));
        EXPECT_EQ(sent[4 + port].bytes, sysex);
        EXPECT_TRUE(sent[4 + port].longMessage);
        EXPECT_EQ(sent[6 + port].bytes, longNotSysex);
        EXPECT_EQ(sent[6 + port].device, UINT(port));
    }
    // rfind from position 0 tests for a prefix. A message the driver finishes must not lead to a
    // reset, which would also cut off other output.
    for (const std::string& call : driver.calls()) EXPECT_NE(call.rfind("outReset", 0), 0u) << call;
}

TEST_F(WinMmWithFakeDriver, ALongMessageTheDriverNeverFinishesIsResetAfterItsTime) {
    driver.outputs[1].completesLongMessages = false;
    const auto backend = makeBackend();
    ASSERT_EQ(backend->setOpenOutputs({"Synth#1"}).size(), 1u);
    const Bytes sysex = {0xF0, 0x01, 0xF7};
    const auto start = std::chrono::steady_clock::now();
    backend->send(sysex.data(), sysex.size());
    const auto waited = std::chrono::steady_clock::now() - start;
    // MIDI carries 31250 bits a second and 10 bits per byte, or 3125 bytes a second, so 3 bytes
    // take 0.96 ms. The upper limit catches a wait that goes on far beyond the allowance.
    EXPECT_GE(waited, 1000ms) << "3 bytes take 1 ms at MIDI's rate, plus a second";
    EXPECT_LT(waited, 3000ms);
    const std::vector<std::string> calls = driver.calls();
    ASSERT_GE(calls.size(), 2u);
    // The reset makes the driver give up the buffer; unpreparing it while still queued would fail.
    EXPECT_EQ(calls[calls.size() - 2], "outReset 1");
    EXPECT_EQ(calls.back(), "outUnprepare 1");
}

TEST_F(WinMmWithFakeDriver, PortsUnpluggedWhileOpenCloseWithoutTheDriverAndAreGone) {
    const auto backend = makeBackend();
    ASSERT_EQ(backend->setOpenInputs({"USB MIDI#1"}).size(), 1u);
    ASSERT_EQ(backend->setOpenOutputs({"Synth#1"}).size(), 1u);
    // Cleared only after opening, so the backend still holds handles to ports that no longer
    // exist.
    driver.inputs[0].present = false;
    driver.outputs[1].present = false;

    const Bytes sysex = {0xF0, 0x01, 0xF7}, noteOn = {0x90, 0x40, 0x40};
    const auto start = std::chrono::steady_clock::now();
    backend->send(sysex.data(), sysex.size());
    backend->send(noteOn.data(), noteOn.size());
    // The limit is well under the one second allowed for an unfinished long message, so a send
    // that waited for the driver would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "no wait on a dead port";
    EXPECT_TRUE(driver.sent().empty());

    EXPECT_EQ(backend->inputPorts().size(), 2u);
    EXPECT_TRUE(backend->setOpenInputs({}).empty());
    EXPECT_TRUE(driver.openedInputs[0].closed);
    // The count within a name covers the ports present now, so the same id refers to a different
    // device than it did before the unplugging.
    EXPECT_EQ(backend->setOpenInputs({"USB MIDI#1"}).size(), 1u)
        << "now the other USB MIDI, the only one left";
    EXPECT_EQ(driver.openedInputs.back().device, 2u);
    // Asking again for a port that is open but gone does not keep it: the result is empty and the
    // old handle is closed.
    EXPECT_TRUE(backend->setOpenOutputs({"Synth#1"}).empty()) << "gone, and closed";
    EXPECT_EQ(driver.calls().back(), "outClose 1");
}

TEST_F(WinMmWithFakeDriver, HasNoVirtualPortsAndClosesEverythingWhenDestroyed) {
    auto backend = makeBackend();
    EXPECT_FALSE(backend->supportsVirtualPorts());
    EXPECT_TRUE(backend->setVirtualInput(""));
    EXPECT_FALSE(backend->setVirtualInput("Korvane Virtual In"));
    EXPECT_TRUE(backend->setVirtualOutput(""));
    EXPECT_FALSE(backend->setVirtualOutput("Korvane Virtual Out"));
    ASSERT_EQ(backend->setOpenInputs({"Keystation#1"}).size(), 1u);
    ASSERT_EQ(backend->setOpenOutputs({"Synth#1"}).size(), 1u);
    // Destruction alone must close both directions. The fixture's driver lives on, so its record
    // can be read afterwards; the output's close is the last call.
    backend.reset();
    EXPECT_TRUE(driver.openedInputs[0].closed);
    const std::vector<std::string> calls = driver.calls();
    EXPECT_EQ(calls.back(), "outClose 1");
}

}  // namespace
}  // namespace korvane::standalone
