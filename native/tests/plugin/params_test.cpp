// The params extension: parameter info, values and texts by CLAP id, and the flush through
// which a host exchanges parameter events with a plug-in that is not processing.

#include <clap/clap.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/param_table.h"
#include "engine/synth_engine.h"
#include "host/event_list.h"
#include "host/host.h"
#include "host/process_block.h"
#include "in_process_plugin.h"

namespace korvane::testing {
namespace {

// Looked up at compile time. This is the index in the table; the id a host uses is
// kParams[kCutoff].clapId.
constexpr int kCutoff = paramIndex("cutoff");

class ParamsTest : public ::testing::Test {
protected:
    const clap_plugin_params_t& params() const { return *handle.params(); }
    const clap_plugin_t* plugin() const { return &handle.plugin(); }

    // Declared before handle, so the host outlives the plug-in made on it: members are destroyed
    // in reverse order.
    host::Host host{"korvane plug-in tests"};
    InProcessPlugin handle{host};
    host::ProcessBlock block{2, kMaxFrames};
};

TEST_F(ParamsTest, InfoDescribesEveryParameterOfTheTable) {
    ASSERT_EQ(params().count(plugin()), 97u);
    clap_param_info_t info;
    EXPECT_FALSE(params().get_info(plugin(), 97, &info));

    // Fills the record with non-zero bytes, so that parts get_info leaves unwritten can show up,
    // such as the last byte of name below.
    std::memset(&info, 0xA5, sizeof info);
    ASSERT_TRUE(params().get_info(plugin(), 0, &info));
    // A literal id, since hosts store automation under it and a changed id would lose the link.
    EXPECT_EQ(info.id, 0x132BC461u);
    EXPECT_STREQ(info.name, "Supersaw");
    EXPECT_STREQ(info.module, "Oscillators");
    EXPECT_EQ(info.min_value, 0.0);
    EXPECT_EQ(info.max_value, 1.0);
    // The table holds floats: 0.8f widened to double is about 0.800000012, which a comparison with
    // 0.8 would reject.
    EXPECT_EQ(info.default_value, double(0.8f));
    EXPECT_EQ(info.flags, std::uint32_t(CLAP_PARAM_IS_AUTOMATABLE));
    EXPECT_EQ(info.cookie, nullptr);
    // The whole record is zeroed before it is filled.
    EXPECT_EQ(info.name[sizeof info.name - 1], '\0');
    EXPECT_EQ(info.module[sizeof info.module - 1], '\0');

    const std::uint32_t automatable = CLAP_PARAM_IS_AUTOMATABLE;
    const std::uint32_t stepped = automatable | CLAP_PARAM_IS_STEPPED;
    const std::uint32_t listed = stepped | CLAP_PARAM_IS_ENUM;
    for (int i = 0; i < kParamCount; ++i) {
        const ParamInfo& p = kParams[i];
        ASSERT_TRUE(params().get_info(plugin(), std::uint32_t(i), &info)) << p.id;
        EXPECT_EQ(info.id, p.clapId) << p.id;
        EXPECT_STREQ(info.name, p.name);
        EXPECT_STREQ(info.module, p.module);
        EXPECT_EQ(info.min_value, double(p.minValue)) << p.id;
        EXPECT_EQ(info.max_value, double(p.maxValue)) << p.id;
        EXPECT_EQ(info.default_value, double(p.defaultValue)) << p.id;
        const std::uint32_t expected = p.kind == ParamKind::Continuous ? automatable
                                       : p.kind == ParamKind::Integer  ? stepped
                                                                       : listed;
        EXPECT_EQ(info.flags, expected) << p.id;
        // Defaults are what the host reads right after init.
        EXPECT_EQ(handle.valueOf(p.id), double(p.defaultValue)) << p.id;
    }

    // Pins values by hand; the loop above compares with the table itself and would not notice a
    // change there.
    ASSERT_TRUE(params().get_info(plugin(), std::uint32_t(paramIndex("sample")), &info));
    EXPECT_EQ(info.flags, listed);
    EXPECT_EQ(info.max_value, 8.0);
}

TEST_F(ParamsTest, UnknownIdsFail) {
    double value = 0.0;
    char text[32];
    // 0 and 1 are valid table indices but not CLAP ids, and 0x132BC460 is one below the id of the
    // first parameter, so lookups by index or by nearest id would fail the test.
    for (clap_id id : {0u, 1u, 0x132BC460u, CLAP_INVALID_ID}) {
        EXPECT_FALSE(params().get_value(plugin(), id, &value)) << id;
        EXPECT_FALSE(params().value_to_text(plugin(), id, 0.5, text, sizeof text)) << id;
        EXPECT_FALSE(params().text_to_value(plugin(), id, "0.5", &value)) << id;
    }
}

TEST_F(ParamsTest, TextsConvertBothWaysWithinTheBuffer) {
    const clap_id cutoff = kParams[kCutoff].clapId;
    char text[16];
    // A capacity of 0 has no room even for the terminator, so the call must fail.
    EXPECT_FALSE(params().value_to_text(plugin(), cutoff, 1800.0, text, 0));
    ASSERT_TRUE(params().value_to_text(plugin(), cutoff, 1800.0, text, sizeof text));
    EXPECT_STREQ(text, "1.8 kHz");
    // Three bytes hold two characters and the terminator, so "1.8 kHz" is cut to "1."; a shortened
    // text still counts as success.
    ASSERT_TRUE(params().value_to_text(plugin(), cutoff, 1800.0, text, 3));
    EXPECT_STREQ(text, "1.");

    double value = 0.0;
    ASSERT_TRUE(params().text_to_value(plugin(), cutoff, "1.8 kHz", &value));
    EXPECT_DOUBLE_EQ(value, 1800.0);
    EXPECT_FALSE(params().text_to_value(plugin(), cutoff, "loud", &value));
}

TEST_F(ParamsTest, FlushWhileInactiveStoresValuesTheEngineGetsAfterActivation) {
    const clap_id cutoff = kParams[kCutoff].clapId;
    host::EventList in;
    in.push(host::paramValueEvent(0, cutoff, 20000.0));
    auto elsewhere = host::paramValueEvent(0, kParams[paramIndex("resonance")].clapId, 0.9);
    // Event types have meaning only within their space, so outside the core space this must not be
    // read as a parameter value.
    elsewhere.header.space_id = 3;
    in.push(elsewhere);
    // An unknown id must be skipped without disturbing the cutoff change in the same list.
    in.push(host::paramValueEvent(0, 12345, 1.0));
    params().flush(plugin(), in.input(), nullptr);
    EXPECT_EQ(handle.valueOf("cutoff"), 20000.0);
    EXPECT_EQ(handle.valueOf("resonance"), double(0.2f)) << "another event space is ignored";

    ASSERT_TRUE(handle.activate(48000.0, 1, kMaxFrames));
    ASSERT_EQ(block.run(handle, 64), CLAP_PROCESS_CONTINUE);
    // The engine holds 16000 for the 20000 that was sent: the limit applies to the engine's value
    // and not to the slot the host reads.
    EXPECT_EQ(handle.instance().engine()->param(kCutoff), 16000.0f);
    EXPECT_EQ(handle.valueOf("cutoff"), 20000.0) << "the slot keeps what the host sent";
}

TEST_F(ParamsTest, FlushWhileActiveReachesTheEngineInTheNextBlock) {
    ASSERT_TRUE(handle.activate(48000.0, 1, kMaxFrames));
    // Runs a block first, so that events left from activation are not counted among those of the
    // block after the flush.
    ASSERT_EQ(block.run(handle, 64), CLAP_PROCESS_CONTINUE);
    host::EventList in;
    in.push(host::paramValueEvent(0, kParams[kCutoff].clapId, 500.0));
    params().flush(plugin(), in.input(), nullptr);
    ASSERT_EQ(block.run(handle, 64), CLAP_PROCESS_CONTINUE);
    const auto& events = handle.instance().engineEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EngineEventType::ParamChange);
    // The engine's events carry the table index, not the CLAP id.
    EXPECT_EQ(events[0].index, kCutoff);
    EXPECT_EQ(events[0].value, 500.0);
}

TEST_F(ParamsTest, FlushIgnoresModulationAndOtherEvents) {
    const clap_id cutoff = kParams[kCutoff].clapId;
    host::EventList in;
    clap_event_param_mod_t mod{};
    mod.header = {sizeof mod, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0};
    mod.param_id = cutoff;
    mod.note_id = -1;
    // Added to the default of 1800 this would give 6800; the value read back must stay at 1800.
    mod.amount = 5000.0;
    in.push(mod);
    in.push(host::noteEvent(CLAP_EVENT_NOTE_ON, 0, 60, 1.0));
    params().flush(plugin(), in.input(), nullptr);
    EXPECT_EQ(handle.valueOf("cutoff"), 1800.0);
}

// The faceplate's parameter records leave as host events the same way through the flush and
// through the process call.
TEST_F(ParamsTest, QueuedFaceplateRecordsBecomeHostEventsInOrder) {
    ASSERT_TRUE(handle.activate(48000.0, 1, kMaxFrames));
    // The second pass uses the same instance, so the first has to leave the queue empty.
    for (bool throughFlush : {true, false}) {
        PluginInstance& instance = handle.instance();
        ASSERT_TRUE(instance.tryPushParamRecord({ParamRecordKind::GestureBegin, kCutoff, 0.0f}));
        // 2500.5 is exact in a float, so it still compares equal after widening to double.
        ASSERT_TRUE(instance.tryPushParamRecord({ParamRecordKind::Value, kCutoff, 2500.5f}));
        ASSERT_TRUE(instance.tryPushParamRecord({ParamRecordKind::GestureEnd, kCutoff, 0.0f}));
        host::EventList& out = block.out;
        out.clear();
        if (throughFlush)
            params().flush(plugin(), nullptr, out.output());
        else
            ASSERT_EQ(block.run(handle, 64), CLAP_PROCESS_CONTINUE);

        ASSERT_EQ(out.size(), 3u) << throughFlush;
        const std::uint16_t types[] = {CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE,
                                       CLAP_EVENT_PARAM_GESTURE_END};
        // A gesture event is a 16-byte header and a 4-byte id. A value event, with an 8-byte
        // pointer and alignment, has its double at offset 48 and ends at 56.
        const std::uint32_t sizes[] = {20, 56, 20};
        for (std::size_t i = 0; i < 3; ++i) {
            const clap_event_header_t& h = *out.get(std::uint32_t(i));
            EXPECT_EQ(h.type, types[i]);
            EXPECT_EQ(h.size, sizes[i]);
            EXPECT_EQ(h.time, 0u);
            EXPECT_EQ(h.space_id, CLAP_CORE_EVENT_SPACE_ID);
            EXPECT_EQ(h.flags, 0u);
        }
        EXPECT_EQ(out.as<clap_event_param_gesture_t>(0).param_id, kParams[kCutoff].clapId);
        EXPECT_EQ(out.as<clap_event_param_gesture_t>(2).param_id, kParams[kCutoff].clapId);
        const auto& value = out.as<clap_event_param_value_t>(1);
        EXPECT_EQ(value.param_id, kParams[kCutoff].clapId);
        EXPECT_EQ(value.cookie, nullptr);
        EXPECT_EQ(value.note_id, -1);
        EXPECT_EQ(value.port_index, -1);
        EXPECT_EQ(value.channel, -1);
        EXPECT_EQ(value.key, -1);
        EXPECT_EQ(value.value, 2500.5);

        host::EventList again;
        params().flush(plugin(), nullptr, again.output());
        EXPECT_EQ(again.size(), 0u) << "the queue is empty afterwards";
    }
}

TEST_F(ParamsTest, RefusedPushesAreNotRetried) {
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(handle.instance().tryPushParamRecord({ParamRecordKind::Value, i, 0.5f}));
    // Room for two of the four records: the first two go in, the other two are pushed and refused
    // once each. They have left the queue by then, so the roomy list of the second flush stays
    // empty.
    host::EventList tight(2);
    params().flush(plugin(), nullptr, tight.output());
    EXPECT_EQ(tight.size(), 2u);
    EXPECT_EQ(tight.refusedPushes(), 2u);
    host::EventList roomy;
    params().flush(plugin(), nullptr, roomy.output());
    EXPECT_EQ(roomy.size(), 0u);
}

TEST_F(ParamsTest, AFullQueueRefusesTheRecordAndKeepsThePendingOnes) {
    PluginInstance& instance = handle.instance();
    // The queue accepts 2047 pending records and refuses the next until a flush has made room.
    for (int i = 0; i < 2047; ++i)
        ASSERT_TRUE(instance.tryPushParamRecord({ParamRecordKind::Value, i % kParamCount, 0.0f}))
            << i;
    EXPECT_FALSE(instance.tryPushParamRecord({ParamRecordKind::Value, kCutoff, 1.0f}));
    host::EventList out;
    params().flush(plugin(), nullptr, out.output());
    ASSERT_EQ(out.size(), 2047u);
    // The last event belongs to the record pushed at i = 2046, which with 97 parameters is table
    // index 2046 % 97 = 9.
    EXPECT_EQ(out.as<clap_event_param_value_t>(2046).param_id, kParams[2046 % kParamCount].clapId);
    EXPECT_TRUE(instance.tryPushParamRecord({ParamRecordKind::Value, kCutoff, 1.0f}));
}

}  // namespace
}  // namespace korvane::testing
