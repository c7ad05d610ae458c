/*
 * Parses the panel document once, noting repeated keys on the way, and compares it with the
 * engine's parameter table. The sections, flattened in order, are matched with the table row by
 * row; the faceplate, modulation and preset checks look controls up by id instead. Both views
 * point into the one static document, so nothing may modify it. Expected keys, types and steps are
 * derived from each table row, so a changed row usually asks for a matching change in the
 * document. The JSON type keeps members in written order, which lets the tests check their
 * sequence as well as their presence.
 */
#include "engine/param_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

// The panel description document (web/parameters.json) repeats what kParams says about every
// control, adds layout, modulation sources and presets, and is read only by the page. The page
// sends values by id, so the two must agree field for field; these tests hold them together.

namespace korvane {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct LoadedDocument {
    Json json;
    // Keys that an object holds twice; the parser would silently keep only the last value.
    std::vector<std::string> repeatedKeys;
};

// Parses on the first call and returns the same object afterwards, which keeps pointers into it
// valid for the whole run. A file that cannot be opened or is not valid JSON throws; the static
// then stays uninitialised, so the next test that calls this tries again and fails too.
const LoadedDocument& loaded() {
    static const LoadedDocument doc = [] {
        std::ifstream in(KORVANE_PANEL_DOCUMENT);
        if (!in) throw std::runtime_error("cannot open " KORVANE_PANEL_DOCUMENT);
        LoadedDocument result;
        // One set of seen keys for each object still open, innermost last. In {"a": {"a": 1}} the
        // inner "a" goes into a second set, so it does not count as a repeat of the outer one.
        std::vector<std::set<std::string>> openObjects;
        result.json = Json::parse(in, [&](int, Json::parse_event_t event, Json& parsed) {
            if (event == Json::parse_event_t::object_start) openObjects.emplace_back();
            if (event == Json::parse_event_t::object_end) openObjects.pop_back();
            if (event == Json::parse_event_t::key) {
                const std::string key = parsed.get<std::string>();
                if (!openObjects.back().insert(key).second) result.repeatedKeys.push_back(key);
            }
            // True keeps the value just read; false would drop it from the result.
            return true;
        });
        return result;
    }();
    return doc;
}

const Json& document() { return loaded().json; }

std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// Every section's switch (when it has one), then its controls: the page's control list.
std::vector<const Json*> controlList() {
    std::vector<const Json*> list;
    // at() throws on a missing member, which GoogleTest reports as a failure of the calling test;
    // operator[] on a const object has no defined result there.
    for (const Json& section : document().at("sections")) {
        if (section.contains("switch")) list.push_back(&section.at("switch"));
        for (const Json& control : section.at("controls")) list.push_back(&control);
    }
    return list;
}

// If two controls shared an id, the later one would win here; the ids themselves are compared with
// the table, position by position, in ControlListAgreesWithTheParameterTable.
std::map<std::string, const Json*> controlsById() {
    std::map<std::string, const Json*> byId;
    for (const Json* control : controlList()) byId[control->at("id").get<std::string>()] = control;
    return byId;
}

// There is no default case, so a compiler that checks switches over enums can point out a kind
// added without a name here.
const char* typeName(ParamKind kind) {
    switch (kind) {
        case ParamKind::Continuous: return "float";
        case ParamKind::Integer: return "int";
        case ParamKind::Toggle: return "boolean";
        case ParamKind::Choice: return "choice";
    }
    return "";
}

// Decided by the start of the module name, space included: "LFO 2" matches, "LFOs" does not. The
// section, faceplate and preset tests all rely on this one split between sound and modulation
// controls.
bool isModulationParam(const ParamInfo& p) {
    const std::string_view module = p.module;
    return module.starts_with("Macro ") || module.starts_with("LFO ");
}

// Presentation step: whole hertz for the audio-range frequencies, milliseconds for times,
// glide, macros and depths, hundredths for the rest (including the LFO speeds).
double expectedStep(const ParamInfo& p) {
    // The first rule that matches decides, so an integer steps by 1 whatever its unit or module.
    if (p.kind == ParamKind::Integer) return 1.0;
    const std::string_view module = p.module;
    if (p.unit == ParamUnit::Hertz) return module.starts_with("LFO ") ? 0.01 : 1.0;
    // A minimum below zero marks a depth: a range from -1 to 1 gives 0.001, while a range from 0
    // to 1 with no other rule applying falls through to 0.01.
    if (p.unit == ParamUnit::Seconds || std::string_view(p.id) == "glide" || p.minValue < 0.0f ||
        module.starts_with("Macro "))
        return 0.001;
    return 0.01;
}

// Lists the keys in the order a control must write them, because the caller compares sequences. A
// continuous parameter with a log taper and a minimum of 0 gives id, type, min, max, default,
// step, label, taper, unit; a toggle without a taper gives id, type, min, max, default, label.
std::vector<std::string> expectedControlKeys(const ParamInfo& p) {
    std::vector<std::string> keys{"id", "type"};
    if (p.kind == ParamKind::Choice) keys.push_back("choices");
    keys.insert(keys.end(), {"min", "max", "default"});
    if (p.kind == ParamKind::Continuous || p.kind == ParamKind::Integer) keys.push_back("step");
    keys.push_back("label");
    if (p.logTaper) keys.insert(keys.end(), {"taper", "unit"});
    // A negative minimum is not enough by itself: a depth in an LFO module gets no such key.
    if (p.minValue < 0.0f && std::string_view(p.module).starts_with("Macro "))
        keys.push_back("automate");
    return keys;
}

std::vector<std::string> choicesOf(const ParamInfo& p) {
    return std::vector<std::string>(p.choices, p.choices + p.choiceCount);
}

TEST(PanelDocument, NoObjectRepeatsAKey) { EXPECT_THAT(loaded().repeatedKeys, ::testing::IsEmpty()); }

TEST(PanelDocument, TopLevelMembersComeInOrder) {
    const Json& doc = document();
    // ElementsAre fixes both order and count, so a new top-level member fails here until it is
    // listed.
    EXPECT_THAT(keysOf(doc), ElementsAre("identifier", "version", "name", "sections", "faceplate",
                                         "modulation", "presets"));
    EXPECT_EQ(doc.at("identifier"), "co.tessaline.korvane");
    // A literal, so a version change has to be made here and in the document together.
    EXPECT_EQ(doc.at("version"), "0.8.4");
    EXPECT_EQ(doc.at("name"), "Korvane");
    EXPECT_THAT(keysOf(doc.at("modulation")),
                ElementsAre("lfos", "lfoTargets", "macros", "macroTargets"));
}

TEST(PanelDocument, ControlListAgreesWithTheParameterTable) {
    const std::vector<const Json*> list = controlList();
    // Fatal, because the loop below indexes the list by table row and would run past its end if it
    // were shorter.
    ASSERT_EQ(list.size(), std::size_t(kParamCount));
    for (int i = 0; i < kParamCount; ++i) {
        const ParamInfo& p = kParams[i];
        const Json& c = *list[i];
        SCOPED_TRACE(p.id);
        EXPECT_EQ(c.at("id"), p.id);
        EXPECT_THAT(keysOf(c), ElementsAreArray(expectedControlKeys(p)));
        EXPECT_EQ(c.at("type"), typeName(p.kind));
        EXPECT_EQ(c.at("label"), p.label);
        // The table stores 32-bit floats; the document's decimals must round to exactly them.
        EXPECT_EQ(float(c.at("min").get<double>()), p.minValue);
        // Without the narrowing, a table value of 0.1f would differ from the document's 0.1, which
        // is read as a closer double.
        EXPECT_EQ(float(c.at("max").get<double>()), p.maxValue);
        EXPECT_EQ(float(c.at("default").get<double>()), p.defaultValue);
        if (p.kind == ParamKind::Choice) {
            EXPECT_EQ(c.at("choices").get<std::vector<std::string>>(), choicesOf(p));
        }
        // Whether a step belongs here is already settled by the key comparison above; this checks
        // only its value. Exact equality works because 0.001 in JSON and in C++ both become the
        // nearest double.
        if (c.contains("step")) {
            EXPECT_EQ(c.at("step").get<double>(), expectedStep(p));
        }
        if (p.logTaper) {
            EXPECT_EQ(c.at("taper"), "log");
            // A log taper in any unit other than hertz is expected to be labelled as seconds.
            EXPECT_EQ(c.at("unit"), p.unit == ParamUnit::Hertz ? "Hz" : "s");
        }
        if (c.contains("automate")) {
            EXPECT_EQ(c.at("automate"), false);
        }
    }
}

// Walks the sections and the table side by side, with index as the row where the current section
// starts. A section claims its switch plus its controls: with a switch and 5 controls, starting at
// row 0, it covers rows 0 to 5 and the next section starts at row 6.
TEST(PanelDocument, SectionsAreTheModulesWithTogglesAsTheirSwitches) {
    int index = 0;
    for (const Json& section : document().at("sections")) {
        const std::string title = section.at("title");
        SCOPED_TRACE(title);
        std::vector<std::string> expectedKeys{"title"};
        // A section has a switch exactly when the first row of its run in the table is a toggle.
        const bool hasSwitch = kParams[index].kind == ParamKind::Toggle;
        if (hasSwitch) expectedKeys.push_back("switch");
        if (isModulationParam(kParams[index])) expectedKeys.push_back("modulation");
        expectedKeys.push_back("controls");
        EXPECT_THAT(keysOf(section), ElementsAreArray(expectedKeys));
        // The flag is left out where it does not apply, so a written false is wrong in any
        // section.
        if (section.contains("modulation")) {
            EXPECT_EQ(section.at("modulation"), true);
        }

        const int count = int(hasSwitch) + int(section.at("controls").size());
        // Fatal, because the loop below would otherwise read rows past the end of the table.
        ASSERT_LE(index + count, kParamCount);
        for (int i = index; i < index + count; ++i) {
            EXPECT_EQ(title, kParams[i].module) << kParams[i].id;
            // Toggles appear only as the first member, the switch, of their section.
            EXPECT_EQ(kParams[i].kind == ParamKind::Toggle, hasSwitch && i == index) << kParams[i].id;
        }
        // A module is one run of the table, so the next section starts a new module.
        if (index + count < kParamCount) {
            EXPECT_NE(title, kParams[index + count].module);
        }
        index += count;
    }
    // A smaller sum would mean rows at the end of the table that no section claims.
    EXPECT_EQ(index, kParamCount);
}

// Gathers every id that a cell places, as its switch or among its controls, then checks the counts
// against the table: one for a sound control, none for a macro or LFO control. The multiset keeps
// duplicates, so a control laid out in two cells counts 2 and fails.
TEST(PanelDocument, FaceplateLaysOutEverySoundControlOnce) {
    const auto byId = controlsById();
    std::multiset<std::string> placed;
    for (const Json& band : document().at("faceplate")) {
        EXPECT_THAT(keysOf(band), ElementsAre("columns", "cells"));
        for (const Json& cell : band.at("cells")) {
            const std::string title = cell.at("title");
            SCOPED_TRACE(title);
            std::vector<std::string> keys = keysOf(cell);
            // Filtering this list by what the cell contains and comparing the result with the real
            // keys catches both a wrong order and an unknown member. Keys title, controls, big
            // would filter to title, big, controls and fail.
            const std::vector<std::string> order{"title", "switch", "screen", "big", "labels", "controls"};
            std::vector<std::string> ordered;
            for (const std::string& key : order)
                if (cell.contains(key)) ordered.push_back(key);
            EXPECT_EQ(keys, ordered);
            EXPECT_EQ(keys.front(), "title");
            // The filtered comparison alone would accept a cell without controls; this makes the
            // member mandatory.
            EXPECT_EQ(keys.back(), "controls");

            const auto controls = cell.at("controls").get<std::vector<std::string>>();
            // Members "big" and "labels" may name only controls of their own cell, and naming one
            // there does not count as placing it.
            const std::set<std::string> inCell(controls.begin(), controls.end());
            for (const std::string& id : controls) {
                ASSERT_TRUE(byId.count(id)) << id;
                // A toggle may be placed only as the switch of a cell.
                EXPECT_NE(byId.at(id)->at("type"), "boolean") << id;
                placed.insert(id);
            }
            if (cell.contains("switch")) {
                const std::string id = cell.at("switch");
                ASSERT_TRUE(byId.count(id)) << id;
                EXPECT_EQ(byId.at(id)->at("type"), "boolean");
                placed.insert(id);
            }
            if (cell.contains("screen")) {
                EXPECT_THAT(cell.at("screen").get<std::string>(),
                            ::testing::AnyOf("filter", "envelope"));
            }
            const Json big = cell.value("big", Json::array());
            for (const Json& id : big) {
                EXPECT_TRUE(inCell.count(id.get<std::string>())) << id;
            }
            // Kept in a named object because items() only refers to what it walks; a temporary
            // would be gone before the loop ran. A missing member reads as an empty object, and
            // the loop does nothing.
            const Json labels = cell.value("labels", Json::object());
            for (const auto& label : labels.items()) {
                EXPECT_TRUE(inCell.count(label.key())) << label.key();
                EXPECT_TRUE(label.value().is_string()) << label.key();
            }
        }
    }
    for (const ParamInfo& p : kParams) {
        EXPECT_EQ(placed.count(p.id), isModulationParam(p) ? 0u : 1u) << p.id;
    }
}

// A slot's "to" must be a choice over "Off" and the source's target list, its "amount" a
// depth from -1 to 1.
void expectSlot(const std::map<std::string, const Json*>& byId, const Json& slot,
                const std::vector<std::string>& targetChoices) {
    EXPECT_THAT(keysOf(slot), ElementsAre("to", "amount"));
    const std::string to = slot.at("to");
    const std::string amount = slot.at("amount");
    // A fatal failure leaves only this helper, ahead of the lookups that would throw; the caller
    // goes on with its next slot.
    ASSERT_TRUE(byId.count(to)) << to;
    ASSERT_TRUE(byId.count(amount)) << amount;
    EXPECT_EQ(byId.at(to)->at("choices").get<std::vector<std::string>>(), targetChoices) << to;
    // JSON numbers compare by value, so -1 and -1.0 both match.
    EXPECT_EQ(byId.at(amount)->at("min"), -1) << amount;
    EXPECT_EQ(byId.at(amount)->at("max"), 1) << amount;
}

// Builds the two expected choice lists from the document's own target lists, then requires every
// slot's "to" control to offer exactly that list, in that order. LFO targets are offered by name,
// macro targets by id.
TEST(PanelDocument, ModulationSourcesNameTheirControlsAndTargetLists) {
    const auto byId = controlsById();
    const Json& modulation = document().at("modulation");

    std::vector<std::string> lfoChoices{"Off"};
    for (const Json& target : modulation.at("lfoTargets")) {
        EXPECT_THAT(keysOf(target), ElementsAre("name", "knob"));
        lfoChoices.push_back(target.at("name"));
        const Json& knob = target.at("knob");
        // The knob may be null; otherwise it has to name an existing control.
        if (!knob.is_null()) {
            EXPECT_TRUE(byId.count(knob.get<std::string>())) << knob;
        }
    }
    std::vector<std::string> macroChoices{"Off"};
    for (const Json& id : modulation.at("macroTargets")) {
        EXPECT_TRUE(byId.count(id.get<std::string>())) << id;
        macroChoices.push_back(id);
    }
    // The host shows a macro target by its id, so the table's choices are these same ids.
    const ParamInfo& macroSlot = kParams[paramIndexByKey("m1_s1_to")];
    // Ties the macro target list to the table through one slot. The other macro slots follow,
    // since expectSlot compares each of them with the same list.
    EXPECT_EQ(macroChoices, choicesOf(macroSlot));

    const auto& lfos = modulation.at("lfos");
    ASSERT_EQ(lfos.size(), 2u);
    for (std::size_t k = 0; k < lfos.size(); ++k) {
        const Json& lfo = lfos[k];
        const std::string n = std::to_string(k + 1);
        EXPECT_THAT(keysOf(lfo), ElementsAre("id", "label", "shape", "rate", "hz", "mode", "slots"));
        EXPECT_EQ(lfo.at("id"), "lfo" + n);
        EXPECT_EQ(lfo.at("label"), "LFO " + n);
        // Each of these members holds a control id made from the LFO's id and the member's own
        // name, such as lfo1_rate for k = 0.
        for (const char* member : {"shape", "rate", "hz", "mode"})
            EXPECT_EQ(lfo.at(member), "lfo" + n + "_" + member);
        ASSERT_EQ(lfo.at("slots").size(), 4u);
        for (const Json& slot : lfo.at("slots")) expectSlot(byId, slot, lfoChoices);
    }
    const auto& macros = modulation.at("macros");
    ASSERT_EQ(macros.size(), 4u);
    const std::vector<std::string> names{"Tone", "Grit", "Space", "Motion"};
    for (std::size_t k = 0; k < macros.size(); ++k) {
        const Json& macro = macros[k];
        const std::string n = std::to_string(k + 1);
        EXPECT_THAT(keysOf(macro), ElementsAre("id", "value", "name", "slots"));
        EXPECT_EQ(macro.at("id"), "macro" + n);
        EXPECT_EQ(macro.at("value"), "macro" + n);
        EXPECT_EQ(macro.at("name"), names[k]);
        ASSERT_EQ(macro.at("slots").size(), 4u);
        for (std::size_t j = 0; j < 4; ++j) {
            const Json& slot = macro.at("slots")[j];
            // Macro and slot numbers both count from 1: k = 1 and j = 2 give m2_s3_to.
            EXPECT_EQ(slot.at("to"), "m" + n + "_s" + std::to_string(j + 1) + "_to");
            expectSlot(byId, slot, macroChoices);
        }
    }
}

// The list below fixes both the names and their order, so adding, renaming or moving a preset
// needs the same change here. Names are gathered during the loop and compared at the end; a fatal
// failure inside the loop ends the test before that comparison.
TEST(PanelDocument, PresetsAreInMenuOrderAndInRange) {
    const std::vector<std::string> menu{
        "Init", "Supersaw Lead", "Rave Stab", "Hoover", "Acid Line", "Dry Modern Bass",
        "Organ Bass", "Piano Rave", "Orch Stab", "Vox Pad", "Bell Arp", "Breathing Arp",
        "Pedal Arp", "Trance Pluck", "Pad Wash", "Laser Zap", "Sub Drop", "Riser",
        "Deep House Bass", "Rolling Tech Bass", "Reese", "Clean Sub", "Pulse Bass",
        "Plucked Bass", "Dry Acid", "Wide Electro Bass", "Deep Chord Stab", "Organ Stab",
        "Soft Pluck", "Bell Keys", "Glass Keys", "Warm Keys", "Brass Stab", "Dub Chord",
        "Warm Pad", "Dark Pad", "Strings", "Choir", "Air Pad", "Swell Pad", "Aria Lead",
        "Saw Lead", "Square Lead", "Soft Lead", "Vocal Lead", "Echo Pluck Lead",
        "Gated Pluck Arp", "Random Bell Arp", "Eighth Stab Arp", "Triplet Glass Arp", "Acid Arp",
        "Deep Pedal Arp", "Wobble Bass", "Pump Chords", "Trance Gate", "Random Acid", "Sweep Pad"};
    const auto byId = controlsById();
    std::vector<std::string> names;
    for (const Json& preset : document().at("presets")) {
        const std::string name = preset.at("name");
        names.push_back(name);
        SCOPED_TRACE(name);
        const bool renamesMacros = preset.contains("macros");
        std::vector<std::string> expectedKeys{"name", "values"};
        if (renamesMacros) expectedKeys.push_back("macros");
        EXPECT_EQ(keysOf(preset), expectedKeys);
        if (renamesMacros) {
            ASSERT_EQ(preset.at("macros").size(), 4u);
            for (const Json& caption : preset.at("macros")) {
                EXPECT_TRUE(caption.is_string());
            }
        }
        for (const auto& [id, value] : preset.at("values").items()) {
            const int index = paramIndexByKey(id);
            // Has to hold before the index is used to read the table.
            ASSERT_GE(index, 0) << id;
            const ParamInfo& p = kParams[index];
            const Json& control = *byId.at(id);
            // Toggles are written as numbers as well; a JSON true is not a number and stops the
            // test here.
            ASSERT_TRUE(value.is_number()) << id;
            // The page applies the document's range, whose bounds agree with the table's.
            const double v = value.get<double>();
            EXPECT_GE(v, control.at("min").get<double>()) << id;
            EXPECT_LE(v, control.at("max").get<double>()) << id;
            // Integers, choices and toggles take whole numbers only: 2.0 equals its floor, 2.5
            // does not.
            if (p.kind != ParamKind::Continuous) {
                EXPECT_EQ(v, std::floor(v)) << id;
            }
            // Only the presets that rename macros set up modulation.
            if (isModulationParam(p)) {
                EXPECT_TRUE(renamesMacros) << id;
            }
        }
    }
    EXPECT_EQ(names, menu);
    // The first preset lists no values, so it holds no copies of the table's defaults that would
    // have to be kept in step.
    EXPECT_TRUE(document().at("presets")[0].at("values").empty());
}

}  // namespace
}  // namespace korvane
