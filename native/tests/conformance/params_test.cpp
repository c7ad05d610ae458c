// The params extension as hosts use it: the list and its defaults right after init, text
// conversion both ways, and values set through flush and through events.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "conformance.h"

namespace korvane::conformance {
namespace {

// Checks the parameter list, the conversion between values and text, and the ways a host can set
// values. Most checks walk the list the plug-in itself reports, so they cover a new parameter
// without being told of it. The text tests go through two small helpers that also check the buffer
// and the return value. The last two tests set values by flush or by events in a block, and
// compare the saved state as a whole. Each test makes its own instance, so no value carries over
// from one to another.
TEST(Params, ListIsWellFormedAndReportsItsDefaultsRightAfterInit) {
    Instance instance;
    const host::HostedPlugin& plugin = *instance.plugin;
    const clap_plugin_params& params = *plugin.params();
    const std::vector<ParamSummary> list = reportedParams(plugin);
    ASSERT_EQ(list.size(), 97u);
    clap_param_info info{};
    // With 97 parameters the valid indices are 0 to 96, so 97 is the first one past the end.
    EXPECT_FALSE(params.get_info(&plugin.plugin(), 97, &info));
    std::set<clap_id> ids;
    std::set<std::string> names;
    for (const ParamSummary& p : list) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(ids.insert(p.id).second) << "duplicate id";
        // Insertion reports false when the entry is already there, which is how a duplicate shows.
        EXPECT_TRUE(names.insert(p.name).second) << "duplicate name";
        EXPECT_NE(p.id, CLAP_INVALID_ID);
        EXPECT_FALSE(p.name.empty());
        EXPECT_LT(p.minValue, p.maxValue);
        EXPECT_GE(p.defaultValue, p.minValue);
        EXPECT_LE(p.defaultValue, p.maxValue);
        EXPECT_TRUE(p.flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_FALSE(p.flags & (CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_BYPASS));
        if (p.flags & CLAP_PARAM_IS_STEPPED) {
            EXPECT_EQ(p.minValue, std::round(p.minValue));
            EXPECT_EQ(p.maxValue, std::round(p.maxValue));
        }
        // Read before any activation or flush, so this is the state init alone leaves behind.
        EXPECT_EQ(plugin.value(p.id), p.defaultValue);
    }
    for (clap_id unknown : {clap_id(0), clap_id(12345), CLAP_INVALID_ID}) {
        // Parameter ids are not handed out in sequence, so one of these could turn out to be real.
        // Such an id is skipped instead of failing the test.
        if (ids.count(unknown) != 0) continue;
        double value = 0.0;
        char text[64];
        EXPECT_FALSE(plugin.value(unknown).has_value());
        EXPECT_FALSE(params.value_to_text(&plugin.plugin(), unknown, 0.5, text, sizeof text));
        EXPECT_FALSE(params.text_to_value(&plugin.plugin(), unknown, "0.5", &value));
    }
}

std::string toText(const host::HostedPlugin& plugin, clap_id id, double value) {
    char text[256];
    // Filled with a visible character, so a missing terminator is noticed and not hidden by a zero
    // that was already there.
    std::memset(text, '#', sizeof text);
    if (!plugin.params()->value_to_text(&plugin.plugin(), id, value, text, sizeof text)) {
        ADD_FAILURE() << "value_to_text fails for " << value;
        return {};
    }
    EXPECT_NE(std::memchr(text, '\0', sizeof text), nullptr);
    return text;
}

double toValue(const host::HostedPlugin& plugin, clap_id id, const std::string& text) {
    // Starts as NaN, so a call that reports success but writes nothing fails the comparisons made
    // by the caller.
    double value = std::nan("");
    EXPECT_TRUE(plugin.params()->text_to_value(&plugin.plugin(), id, text.c_str(), &value))
        << "text_to_value refuses its own text \"" << text << '"';
    return value;
}

TEST(Params, TextRoundTripsSettleAfterOneTrip) {
    Instance instance;
    const host::HostedPlugin& plugin = *instance.plugin;
    std::mt19937 random(97);
    for (const ParamSummary& p : reportedParams(plugin)) {
        SCOPED_TRACE(p.name);
        std::vector<double> values = {p.minValue, p.maxValue, p.defaultValue};
        // A stepped parameter from 0 to 3 also gets 0, 1, 2 and 3, so every step it has is tried.
        if (p.flags & CLAP_PARAM_IS_STEPPED)
            for (double v = p.minValue; v <= p.maxValue; v += 1.0) values.push_back(v);
        std::uniform_real_distribution<double> inRange(p.minValue, p.maxValue);
        // Stepped parameters get these too, so values between two steps, such as 1.4, must also
        // turn into text that reads back.
        for (int i = 0; i < 60; ++i) values.push_back(inRange(random));
        for (double value : values) {
            // value → text → value → text: the second trip changes nothing.
            const std::string text = toText(plugin, p.id, value);
            // This need not equal the value the trip began with, since text may round. If 0.1234
            // were shown as 0.12, it would read back as 0.12, and from there both text and value
            // must stay put.
            const double parsed = toValue(plugin, p.id, text);
            const std::string again = toText(plugin, p.id, parsed);
            EXPECT_EQ(again, text) << "from " << value;
            EXPECT_EQ(toValue(plugin, p.id, again), parsed) << "from " << value;
            // Rounding in the text must not carry a value at either end of the range beyond it.
            EXPECT_GE(parsed, p.minValue);
            EXPECT_LE(parsed, p.maxValue);
        }
    }
}

TEST(Params, ValueToTextNeverWritesPastTheCapacity) {
    Instance instance;
    const host::HostedPlugin& plugin = *instance.plugin;
    for (const ParamSummary& p : reportedParams(plugin)) {
        // A capacity of 1 has room for the terminator alone. Text that is cut short still counts
        // as success, as long as it is terminated inside the capacity.
        for (std::uint32_t capacity = 1; capacity <= 6; ++capacity) {
            char text[16];
            std::memset(text, '#', sizeof text);
            EXPECT_TRUE(plugin.params()->value_to_text(&plugin.plugin(), p.id, p.maxValue, text, capacity))
                << p.name;
            EXPECT_NE(std::memchr(text, '\0', capacity), nullptr) << p.name << ", capacity " << capacity;
            for (std::uint32_t i = capacity; i < sizeof text; ++i) ASSERT_EQ(text[i], '#') << p.name;
        }
        // With no capacity there is no room even for a terminator, so the call must refuse and
        // leave the byte as it was.
        char none = '#';
        EXPECT_FALSE(plugin.params()->value_to_text(&plugin.plugin(), p.id, p.maxValue, &none, 0));
        EXPECT_EQ(none, '#');
    }
}

// Random values for every parameter, some outside the ranges a host should keep to.
std::vector<std::pair<clap_id, double>> randomValues(const std::vector<ParamSummary>& params, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::pair<clap_id, double>> values;
    for (const ParamSummary& p : params) {
        const double span = p.maxValue - p.minValue;
        // Widens the range by a quarter of its span at each end: 0 to 1 becomes -0.25 to 1.25, so
        // about a third of the values fall outside.
        values.push_back({p.id, std::uniform_real_distribution<double>(p.minValue - span / 4, p.maxValue + span / 4)(random)});
    }
    return values;
}

TEST(Params, FlushWhileInactiveAndEventsInABlockGiveTheSameState) {
    Instance flushed;
    Instance played;
    const auto values = randomValues(reportedParams(*flushed.plugin), 5);
    host::EventList in;
    host::EventList out;
    for (const auto& [id, value] : values) in.push(host::paramValueEvent(0, id, value));

    flushed.plugin->flush(in, out);
    ASSERT_TRUE(flushed.plugin->activate(48000.0, 1, 512));

    ASSERT_TRUE(played.plugin->activate(48000.0, 1, 512));
    ASSERT_TRUE(played.plugin->startProcessing());
    Player player(*played.plugin, 512);
    Timeline timeline;
    for (std::uint32_t i = 0; i < in.size(); ++i) {
        AnyEvent event{};
        event.param = in.as<clap_event_param_value>(i);
        // Five frames apart, 97 events end at frame 480, inside the single block of 512. Up to 103
        // would fit; one more would land at frame 515.
        timeline.add(i * 5, event);  // spread over the block
    }
    ASSERT_EQ(player.play(timeline, 512), "");

    for (const auto& [id, value] : values) {
        EXPECT_EQ(flushed.plugin->value(id), double(float(value)));
        EXPECT_EQ(played.plugin->value(id), double(float(value)));
    }
    // Comparing the saved text as well catches differences that reading the values one by one
    // would not show.
    const std::optional<std::string> a = flushed.plugin->save();
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(played.plugin->save(), a);
}

TEST(Params, FlushIgnoresEverythingButCoreParameterValues) {
    Instance instance;
    const host::HostedPlugin& plugin = *instance.plugin;
    const std::optional<std::string> before = plugin.save();
    const clap_id cutoff = paramIdByName(plugin, "Cutoff");
    host::EventList in;
    host::EventList out;
    // Each of the first two events starts as a valid Cutoff change and has one header field
    // altered, so only that field can be the reason it is ignored.
    clap_event_param_value foreign = host::paramValueEvent(0, cutoff, 500.0);
    foreign.header.space_id = 0x4B56;
    clap_event_param_value modulation = host::paramValueEvent(0, cutoff, 500.0);
    // Modulation is a passing offset in CLAP, so it must not end up in the stored value or in the
    // saved state.
    modulation.header.type = CLAP_EVENT_PARAM_MOD;
    in.push(foreign);
    in.push(modulation);
    in.push(host::paramValueEvent(0, 0x0BAD0BAD, 1.0));
    in.push(host::noteEvent(CLAP_EVENT_NOTE_ON, 0, 60, 1.0));
    plugin.flush(in, out);
    EXPECT_EQ(plugin.save(), before);
    // The ignored events must not be echoed back to the host either.
    EXPECT_EQ(out.size(), 0u);
}

}  // namespace
}  // namespace korvane::conformance
