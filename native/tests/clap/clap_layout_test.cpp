// Our CLAP declarations against the binary layout of the published interface: every size,
// alignment, member offset, member size and member type, constant and id string, printed as
// "name value" lines and compared with a reference listing of the official layout when one
// is available (KORVANE_CLAP_LAYOUT_FILE names it), and with the listing kept beside this
// test for what that reference leaves out: the preset-discovery factory, the preset-load and
// posix-fd-support extensions and the plug-in's side of timer support.

#include <clap/clap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Declared ahead of its body because the two templates call each other: typeName hands function
// types to FunctionTypeName, which calls typeName for the return type and each parameter.
template <typename T>
std::string typeName();

// Has no body, so only types that match the specialization below compile. A C-style variadic
// function type, for one, falls to this incomplete template and stops the build.
template <typename T>
struct FunctionTypeName;

// Splits a function type into its return type and parameters. Parameter names are not part of the
// type, and the language has already dropped top-level const from the parameters, so neither shows
// in a signature.
template <typename R, typename... Args>
struct FunctionTypeName<R(Args...)> {
    static std::string get() {
        // Each parameter adds its type and a comma in declaration order, then the last comma comes
        // off again. For bool(const void*, double) the text grows to "fn(ptr(const void),f64," and
        // ends as "fn(ptr(const void),f64)->bool".
        std::string text = "fn(";
        ((text += typeName<Args>() + ","), ...);
        // Without parameters there is no comma to remove, and pop_back would take the opening
        // bracket instead: void() has to give "fn()->void".
        if constexpr (sizeof...(Args) > 0) text.pop_back();
        return text + ")->" + typeName<R>();
    }
};

// The reference listing's type signature: i8..i64, u8..u64 (enums as their underlying type),
// f32, f64, bool, char, void, "const X", ptr(X), X[N], fn(A,B)->R, struct, union.
template <typename T>
std::string typeName() {
    // Const is peeled off before any other test, because the is_same checks further down compare
    // against plain types and would miss const char. Each level recurses, so const lands beside
    // the level it belongs to: const char* const* gives "ptr(const ptr(const char))".
    if constexpr (std::is_const_v<T>) {
        return "const " + typeName<std::remove_const_t<T>>();
    } else if constexpr (std::is_pointer_v<T>) {
        return "ptr(" + typeName<std::remove_pointer_t<T>>() + ")";
    } else if constexpr (std::is_array_v<T>) {
        // The extent is part of the text, so buffers of different lengths differ in their type
        // line as well as in their size. A uint8_t[3] gives "u8[3]".
        return typeName<std::remove_extent_t<T>>() + "[" + std::to_string(std::extent_v<T>) + "]";
    } else if constexpr (std::is_function_v<T>) {
        return FunctionTypeName<T>::get();
    } else if constexpr (std::is_enum_v<T>) {
        // An enum and a plain integer of the same width and sign give the same text, so exchanging
        // one for the other does not show in the comparison.
        return typeName<std::underlying_type_t<T>>();
    } else if constexpr (std::is_void_v<T>) {
        return "void";
    } else if constexpr (std::is_same_v<T, bool>) {
        // bool and char are integral types too, so both have to be matched before the branch that
        // goes by width. There bool would come out as u8, and char as i8 or u8 depending on the
        // platform.
        return "bool";
    } else if constexpr (std::is_same_v<T, char>) {
        return "char";
    } else if constexpr (std::is_integral_v<T>) {
        // Built from sign and size, not from the C++ spelling: uint32_t gives u32, while unsigned
        // long gives u64 on 64-bit Linux and u32 on Windows.
        return (std::is_signed_v<T> ? "i" : "u") + std::to_string(8 * sizeof(T));
    } else if constexpr (std::is_same_v<T, float>) {
        return "f32";
    } else if constexpr (std::is_same_v<T, double>) {
        return "f64";
    } else if constexpr (std::is_union_v<T>) {
        // std::is_class is false for a union, so without this branch a union would trip the
        // assertion below.
        return "union";
    } else {
        // A type that no branch above knows, such as long double, stops the build here rather than
        // being listed as a struct. Struct names are not printed, so "ptr(const struct)" fits a
        // pointer to any const struct; the contents of a struct are compared only where ourLayout
        // lists it.
        static_assert(std::is_class_v<T>);
        return "struct";
    }
}

// Gathers the lines in a set, so the order of the add calls has no effect, a repeated line counts
// once, and the result is already sorted as the set_difference calls in expectSameLines require.
class Listing {
public:
    // Whole lines are compared as text, so the single blank between name and value has to match
    // the reference files exactly. itemOf also relies on it to cut the value off a constant's
    // line.
    void add(const std::string& name, const std::string& value) {
        lines_.insert(name + " " + value);
    }
    // long long holds every unsigned 32-bit value, so 0xFFFFFFFF is printed as 4294967295 and not
    // as -1.
    void addNumber(const std::string& name, long long value) { add(name, std::to_string(value)); }
    // The quotes become part of the compared line. value must not be null, because a std::string
    // is built straight from it.
    void addText(const std::string& name, const char* value) {
        add(name, "\"" + std::string(value) + "\"");
    }
    // Returns a reference into this object, so the Listing has to outlive its use. Both tests
    // therefore keep the result of ourLayout in a local; looping directly over ourLayout().lines()
    // could leave the loop reading a destroyed set.
    const std::set<std::string>& lines() const { return lines_; }

private:
    std::set<std::string> lines_;  // std::string's ordering is the bytewise sort of the file
};

// The KV_ macros add to a local named listing. This one and KV_MEMBER expand to several
// statements, so they belong at block level and not under an if without braces.
#define KV_STRUCT(S)                                 \
    listing.addNumber(#S ".sizeof", sizeof(S));      \
    listing.addNumber(#S ".alignof", alignof(S))
// A member that moved shows in offsetof and one that changed width shows in sizeof. The type line
// catches what both miss, such as a signed field declared unsigned or a callback with a different
// parameter list. With an 8-byte unsigned window id, KV_MEMBER(clap_window, x11) adds
// "clap_window.x11.sizeof 8" and "clap_window.x11.type u64" beside its offset. S::m needs no
// object here, since sizeof and decltype do not evaluate it.
#define KV_MEMBER(S, m)                                             \
    listing.addNumber(#S "." #m ".offsetof", offsetof(S, m));       \
    listing.addNumber(#S "." #m ".sizeof", sizeof(S::m));           \
    listing.add(#S "." #m ".type", typeName<decltype(S::m)>())
// The # operator takes its argument unexpanded, so the line carries the constant's name even where
// that is a macro, while the second use supplies the value. The cast brings enumerators and
// integers of different types to the one parameter type of addNumber.
#define KV_NUMBER(C) listing.addNumber(#C, static_cast<long long>(C))
#define KV_TEXT(C) listing.addText(#C, C)

// Lists the declarations as this compiler lays them out for this target. Lines are matched in both
// directions, so an entry added here needs its lines in the reference or the supplement, and
// removing one leaves theirs unmatched. A member without a KV_MEMBER entry is checked only
// indirectly, through the size of its struct and the offsets of its neighbours.
Listing ourLayout() {
    Listing listing;

    KV_STRUCT(clap_version);
    KV_MEMBER(clap_version, major);
    KV_MEMBER(clap_version, minor);
    KV_MEMBER(clap_version, revision);

    KV_STRUCT(clap_plugin_entry);
    // The member has the same name as its type. S::m picks the member, whose type line reads just
    // "struct"; the fields inside are covered by the clap_version entries above.
    KV_MEMBER(clap_plugin_entry, clap_version);
    KV_MEMBER(clap_plugin_entry, init);
    KV_MEMBER(clap_plugin_entry, deinit);
    KV_MEMBER(clap_plugin_entry, get_factory);

    KV_STRUCT(clap_plugin_factory);
    // Function pointers spell out their whole signature. A callback that takes a const factory
    // pointer and returns uint32_t gives "ptr(fn(ptr(const struct))->u32)", so a changed parameter
    // or return type fails even though the pointer's size and offset stay the same.
    KV_MEMBER(clap_plugin_factory, get_plugin_count);
    KV_MEMBER(clap_plugin_factory, get_plugin_descriptor);
    KV_MEMBER(clap_plugin_factory, create_plugin);

    KV_STRUCT(clap_plugin_descriptor);
    KV_MEMBER(clap_plugin_descriptor, clap_version);
    KV_MEMBER(clap_plugin_descriptor, id);
    KV_MEMBER(clap_plugin_descriptor, name);
    KV_MEMBER(clap_plugin_descriptor, vendor);
    KV_MEMBER(clap_plugin_descriptor, url);
    KV_MEMBER(clap_plugin_descriptor, manual_url);
    KV_MEMBER(clap_plugin_descriptor, support_url);
    KV_MEMBER(clap_plugin_descriptor, version);
    KV_MEMBER(clap_plugin_descriptor, description);
    KV_MEMBER(clap_plugin_descriptor, features);

    KV_STRUCT(clap_plugin);
    KV_MEMBER(clap_plugin, desc);
    KV_MEMBER(clap_plugin, plugin_data);
    KV_MEMBER(clap_plugin, init);
    KV_MEMBER(clap_plugin, destroy);
    KV_MEMBER(clap_plugin, activate);
    KV_MEMBER(clap_plugin, deactivate);
    KV_MEMBER(clap_plugin, start_processing);
    KV_MEMBER(clap_plugin, stop_processing);
    KV_MEMBER(clap_plugin, reset);
    KV_MEMBER(clap_plugin, process);
    KV_MEMBER(clap_plugin, get_extension);
    KV_MEMBER(clap_plugin, on_main_thread);

    KV_STRUCT(clap_host);
    KV_MEMBER(clap_host, clap_version);
    KV_MEMBER(clap_host, host_data);
    KV_MEMBER(clap_host, name);
    KV_MEMBER(clap_host, vendor);
    KV_MEMBER(clap_host, url);
    KV_MEMBER(clap_host, version);
    KV_MEMBER(clap_host, get_extension);
    KV_MEMBER(clap_host, request_restart);
    KV_MEMBER(clap_host, request_process);
    KV_MEMBER(clap_host, request_callback);

    KV_STRUCT(clap_process);
    KV_MEMBER(clap_process, steady_time);
    KV_MEMBER(clap_process, frames_count);
    KV_MEMBER(clap_process, transport);
    KV_MEMBER(clap_process, audio_inputs);
    KV_MEMBER(clap_process, audio_outputs);
    KV_MEMBER(clap_process, audio_inputs_count);
    KV_MEMBER(clap_process, audio_outputs_count);
    KV_MEMBER(clap_process, in_events);
    KV_MEMBER(clap_process, out_events);

    KV_STRUCT(clap_audio_buffer);
    // data32 and data64 are pointers of the same size, so a mix-up of float and double samples
    // behind them would show only in the type lines.
    KV_MEMBER(clap_audio_buffer, data32);
    KV_MEMBER(clap_audio_buffer, data64);
    KV_MEMBER(clap_audio_buffer, channel_count);
    KV_MEMBER(clap_audio_buffer, latency);
    KV_MEMBER(clap_audio_buffer, constant_mask);

    // The event structs below embed this record as their header member, which prints only as
    // "struct". Its fields are compared here once and not again for each event.
    KV_STRUCT(clap_event_header);
    KV_MEMBER(clap_event_header, size);
    KV_MEMBER(clap_event_header, time);
    KV_MEMBER(clap_event_header, space_id);
    KV_MEMBER(clap_event_header, type);
    KV_MEMBER(clap_event_header, flags);

    KV_STRUCT(clap_event_note);
    KV_MEMBER(clap_event_note, header);
    KV_MEMBER(clap_event_note, note_id);
    KV_MEMBER(clap_event_note, port_index);
    KV_MEMBER(clap_event_note, channel);
    KV_MEMBER(clap_event_note, key);
    KV_MEMBER(clap_event_note, velocity);

    KV_STRUCT(clap_event_param_value);
    KV_MEMBER(clap_event_param_value, header);
    KV_MEMBER(clap_event_param_value, param_id);
    KV_MEMBER(clap_event_param_value, cookie);
    KV_MEMBER(clap_event_param_value, note_id);
    KV_MEMBER(clap_event_param_value, port_index);
    KV_MEMBER(clap_event_param_value, channel);
    KV_MEMBER(clap_event_param_value, key);
    KV_MEMBER(clap_event_param_value, value);

    KV_STRUCT(clap_event_param_gesture);
    KV_MEMBER(clap_event_param_gesture, header);
    KV_MEMBER(clap_event_param_gesture, param_id);

    KV_STRUCT(clap_event_transport);
    KV_MEMBER(clap_event_transport, header);
    KV_MEMBER(clap_event_transport, flags);
    // typeName sees through typedefs, so a time or position declared under a CLAP alias is listed
    // as the plain type beneath it. Renaming an alias changes nothing here; changing its width or
    // sign does.
    KV_MEMBER(clap_event_transport, song_pos_beats);
    KV_MEMBER(clap_event_transport, song_pos_seconds);
    KV_MEMBER(clap_event_transport, tempo);
    KV_MEMBER(clap_event_transport, tempo_inc);
    KV_MEMBER(clap_event_transport, loop_start_beats);
    KV_MEMBER(clap_event_transport, loop_end_beats);
    KV_MEMBER(clap_event_transport, loop_start_seconds);
    KV_MEMBER(clap_event_transport, loop_end_seconds);
    KV_MEMBER(clap_event_transport, bar_start);
    KV_MEMBER(clap_event_transport, bar_number);
    KV_MEMBER(clap_event_transport, tsig_num);
    KV_MEMBER(clap_event_transport, tsig_denom);

    KV_STRUCT(clap_event_midi);
    KV_MEMBER(clap_event_midi, header);
    KV_MEMBER(clap_event_midi, port_index);
    KV_MEMBER(clap_event_midi, data);

    KV_STRUCT(clap_event_midi_sysex);
    KV_MEMBER(clap_event_midi_sysex, header);
    KV_MEMBER(clap_event_midi_sysex, port_index);
    KV_MEMBER(clap_event_midi_sysex, buffer);
    KV_MEMBER(clap_event_midi_sysex, size);

    KV_STRUCT(clap_input_events);
    KV_MEMBER(clap_input_events, ctx);
    KV_MEMBER(clap_input_events, size);
    KV_MEMBER(clap_input_events, get);

    KV_STRUCT(clap_output_events);
    KV_MEMBER(clap_output_events, ctx);
    KV_MEMBER(clap_output_events, try_push);

    KV_STRUCT(clap_istream);
    KV_MEMBER(clap_istream, ctx);
    KV_MEMBER(clap_istream, read);

    KV_STRUCT(clap_ostream);
    KV_MEMBER(clap_ostream, ctx);
    KV_MEMBER(clap_ostream, write);

    KV_STRUCT(clap_audio_port_info);
    KV_MEMBER(clap_audio_port_info, id);
    KV_MEMBER(clap_audio_port_info, name);
    KV_MEMBER(clap_audio_port_info, flags);
    KV_MEMBER(clap_audio_port_info, channel_count);
    KV_MEMBER(clap_audio_port_info, port_type);
    KV_MEMBER(clap_audio_port_info, in_place_pair);

    KV_STRUCT(clap_plugin_audio_ports);
    KV_MEMBER(clap_plugin_audio_ports, count);
    KV_MEMBER(clap_plugin_audio_ports, get);

    KV_STRUCT(clap_note_port_info);
    KV_MEMBER(clap_note_port_info, id);
    KV_MEMBER(clap_note_port_info, supported_dialects);
    KV_MEMBER(clap_note_port_info, preferred_dialect);
    KV_MEMBER(clap_note_port_info, name);

    KV_STRUCT(clap_plugin_note_ports);
    KV_MEMBER(clap_plugin_note_ports, count);
    KV_MEMBER(clap_plugin_note_ports, get);

    // The text buffers are arrays inside the struct, not pointers, so their lengths affect the
    // struct's size and the offsets of the members after them. A wrong length therefore fails in
    // several lines at once, not only in the buffer's own.
    KV_STRUCT(clap_param_info);
    KV_MEMBER(clap_param_info, id);
    KV_MEMBER(clap_param_info, flags);
    KV_MEMBER(clap_param_info, cookie);
    KV_MEMBER(clap_param_info, name);
    KV_MEMBER(clap_param_info, module);
    KV_MEMBER(clap_param_info, min_value);
    KV_MEMBER(clap_param_info, max_value);
    KV_MEMBER(clap_param_info, default_value);

    KV_STRUCT(clap_plugin_params);
    KV_MEMBER(clap_plugin_params, count);
    KV_MEMBER(clap_plugin_params, get_info);
    KV_MEMBER(clap_plugin_params, get_value);
    KV_MEMBER(clap_plugin_params, value_to_text);
    KV_MEMBER(clap_plugin_params, text_to_value);
    KV_MEMBER(clap_plugin_params, flush);

    KV_STRUCT(clap_host_params);
    KV_MEMBER(clap_host_params, rescan);
    KV_MEMBER(clap_host_params, clear);
    KV_MEMBER(clap_host_params, request_flush);

    KV_STRUCT(clap_plugin_state);
    KV_MEMBER(clap_plugin_state, save);
    KV_MEMBER(clap_plugin_state, load);

    KV_STRUCT(clap_host_state);
    KV_MEMBER(clap_host_state, mark_dirty);

    KV_STRUCT(clap_window);
    KV_MEMBER(clap_window, api);
    KV_MEMBER(clap_window, cocoa);
    // The only member whose expected lines depend on the platform: listingLines rewrites its size
    // and type on Windows before the comparison.
    KV_MEMBER(clap_window, x11);
    KV_MEMBER(clap_window, win32);
    KV_MEMBER(clap_window, uikit);
    KV_MEMBER(clap_window, ptr);

    KV_STRUCT(clap_gui_resize_hints);
    KV_MEMBER(clap_gui_resize_hints, can_resize_horizontally);
    KV_MEMBER(clap_gui_resize_hints, can_resize_vertically);
    KV_MEMBER(clap_gui_resize_hints, preserve_aspect_ratio);
    KV_MEMBER(clap_gui_resize_hints, aspect_ratio_width);
    KV_MEMBER(clap_gui_resize_hints, aspect_ratio_height);

    KV_STRUCT(clap_plugin_gui);
    KV_MEMBER(clap_plugin_gui, is_api_supported);
    KV_MEMBER(clap_plugin_gui, get_preferred_api);
    KV_MEMBER(clap_plugin_gui, create);
    KV_MEMBER(clap_plugin_gui, destroy);
    KV_MEMBER(clap_plugin_gui, set_scale);
    KV_MEMBER(clap_plugin_gui, get_size);
    KV_MEMBER(clap_plugin_gui, can_resize);
    KV_MEMBER(clap_plugin_gui, get_resize_hints);
    KV_MEMBER(clap_plugin_gui, adjust_size);
    KV_MEMBER(clap_plugin_gui, set_size);
    KV_MEMBER(clap_plugin_gui, set_parent);
    KV_MEMBER(clap_plugin_gui, set_transient);
    KV_MEMBER(clap_plugin_gui, suggest_title);
    // show and hide have the same signature in CLAP, so their type and size lines agree and only
    // the offsets tell them apart. A swap of the two would compile and make a host call the wrong
    // one.
    KV_MEMBER(clap_plugin_gui, show);
    KV_MEMBER(clap_plugin_gui, hide);

    KV_STRUCT(clap_host_gui);
    KV_MEMBER(clap_host_gui, resize_hints_changed);
    KV_MEMBER(clap_host_gui, request_resize);
    KV_MEMBER(clap_host_gui, request_show);
    KV_MEMBER(clap_host_gui, request_hide);
    KV_MEMBER(clap_host_gui, closed);

    KV_STRUCT(clap_host_log);
    KV_MEMBER(clap_host_log, log);

    KV_STRUCT(clap_host_thread_check);
    KV_MEMBER(clap_host_thread_check, is_main_thread);
    KV_MEMBER(clap_host_thread_check, is_audio_thread);

    KV_STRUCT(clap_host_timer_support);
    KV_MEMBER(clap_host_timer_support, register_timer);
    KV_MEMBER(clap_host_timer_support, unregister_timer);

    // This struct's lines come from the supplement, unlike those of the host's side of timer
    // support just above. Both tests compare it, the second one even on a machine without the
    // reference file.
    KV_STRUCT(clap_plugin_timer_support);
    KV_MEMBER(clap_plugin_timer_support, on_timer);

    KV_STRUCT(clap_plugin_posix_fd_support);
    KV_MEMBER(clap_plugin_posix_fd_support, on_fd);

    KV_STRUCT(clap_host_posix_fd_support);
    KV_MEMBER(clap_host_posix_fd_support, register_fd);
    KV_MEMBER(clap_host_posix_fd_support, modify_fd);
    KV_MEMBER(clap_host_posix_fd_support, unregister_fd);

    KV_STRUCT(clap_host_latency);
    KV_MEMBER(clap_host_latency, changed);

    KV_STRUCT(clap_host_tail);
    KV_MEMBER(clap_host_tail, changed);

    KV_STRUCT(clap_universal_plugin_id);
    KV_MEMBER(clap_universal_plugin_id, abi);
    KV_MEMBER(clap_universal_plugin_id, id);

    KV_STRUCT(clap_preset_discovery_metadata_receiver);
    KV_MEMBER(clap_preset_discovery_metadata_receiver, receiver_data);
    KV_MEMBER(clap_preset_discovery_metadata_receiver, on_error);
    KV_MEMBER(clap_preset_discovery_metadata_receiver, begin_preset);
    KV_MEMBER(clap_preset_discovery_metadata_receiver, add_plugin_id);
    KV_MEMBER(clap_preset_discovery_metadata_receiver, set_soundpack_id);
    KV_MEMBER(clap_preset_discovery_metadata_receiver, set_flags);
    KV_MEMBER(clap_preset_discovery_metadata_receiver, add_creator);
    KV_MEMBER(clap_preset_discovery_metadata_receiver, set_description);
    KV_MEMBER(clap_preset_discovery_metadata_receiver, set_timestamps);
    KV_MEMBER(clap_preset_discovery_metadata_receiver, add_feature);
    KV_MEMBER(clap_preset_discovery_metadata_receiver, add_extra_info);

    KV_STRUCT(clap_preset_discovery_filetype);
    KV_MEMBER(clap_preset_discovery_filetype, name);
    KV_MEMBER(clap_preset_discovery_filetype, description);
    KV_MEMBER(clap_preset_discovery_filetype, file_extension);

    KV_STRUCT(clap_preset_discovery_location);
    KV_MEMBER(clap_preset_discovery_location, flags);
    KV_MEMBER(clap_preset_discovery_location, name);
    KV_MEMBER(clap_preset_discovery_location, kind);
    KV_MEMBER(clap_preset_discovery_location, location);

    KV_STRUCT(clap_preset_discovery_soundpack);
    KV_MEMBER(clap_preset_discovery_soundpack, flags);
    KV_MEMBER(clap_preset_discovery_soundpack, id);
    KV_MEMBER(clap_preset_discovery_soundpack, name);
    KV_MEMBER(clap_preset_discovery_soundpack, description);
    KV_MEMBER(clap_preset_discovery_soundpack, homepage_url);
    KV_MEMBER(clap_preset_discovery_soundpack, vendor);
    KV_MEMBER(clap_preset_discovery_soundpack, image_path);
    KV_MEMBER(clap_preset_discovery_soundpack, release_timestamp);

    KV_STRUCT(clap_preset_discovery_provider_descriptor);
    KV_MEMBER(clap_preset_discovery_provider_descriptor, clap_version);
    KV_MEMBER(clap_preset_discovery_provider_descriptor, id);
    KV_MEMBER(clap_preset_discovery_provider_descriptor, name);
    KV_MEMBER(clap_preset_discovery_provider_descriptor, vendor);

    KV_STRUCT(clap_preset_discovery_provider);
    KV_MEMBER(clap_preset_discovery_provider, desc);
    KV_MEMBER(clap_preset_discovery_provider, provider_data);
    KV_MEMBER(clap_preset_discovery_provider, init);
    KV_MEMBER(clap_preset_discovery_provider, destroy);
    KV_MEMBER(clap_preset_discovery_provider, get_metadata);
    KV_MEMBER(clap_preset_discovery_provider, get_extension);

    KV_STRUCT(clap_preset_discovery_indexer);
    KV_MEMBER(clap_preset_discovery_indexer, clap_version);
    KV_MEMBER(clap_preset_discovery_indexer, name);
    KV_MEMBER(clap_preset_discovery_indexer, vendor);
    KV_MEMBER(clap_preset_discovery_indexer, url);
    KV_MEMBER(clap_preset_discovery_indexer, version);
    KV_MEMBER(clap_preset_discovery_indexer, indexer_data);
    KV_MEMBER(clap_preset_discovery_indexer, declare_filetype);
    KV_MEMBER(clap_preset_discovery_indexer, declare_location);
    KV_MEMBER(clap_preset_discovery_indexer, declare_soundpack);
    KV_MEMBER(clap_preset_discovery_indexer, get_extension);

    KV_STRUCT(clap_preset_discovery_factory);
    KV_MEMBER(clap_preset_discovery_factory, count);
    KV_MEMBER(clap_preset_discovery_factory, get_descriptor);
    KV_MEMBER(clap_preset_discovery_factory, create);

    KV_STRUCT(clap_plugin_preset_load);
    KV_MEMBER(clap_plugin_preset_load, from_location);

    KV_STRUCT(clap_host_preset_load);
    KV_MEMBER(clap_host_preset_load, on_error);
    KV_MEMBER(clap_host_preset_load, loaded);

    // The version numbers are compared like any other constant, so raising the declared version
    // fails MatchesThePublishedInterface until the reference listing carries the same numbers.
    KV_NUMBER(CLAP_VERSION_MAJOR);
    KV_NUMBER(CLAP_VERSION_MINOR);
    KV_NUMBER(CLAP_VERSION_REVISION);
    KV_NUMBER(CLAP_INVALID_ID);
    KV_NUMBER(CLAP_NAME_SIZE);
    KV_NUMBER(CLAP_PATH_SIZE);
    KV_NUMBER(CLAP_CORE_EVENT_SPACE_ID);
    KV_NUMBER(CLAP_EVENT_IS_LIVE);
    KV_NUMBER(CLAP_EVENT_DONT_RECORD);
    KV_NUMBER(CLAP_EVENT_NOTE_ON);
    KV_NUMBER(CLAP_EVENT_NOTE_OFF);
    KV_NUMBER(CLAP_EVENT_NOTE_CHOKE);
    KV_NUMBER(CLAP_EVENT_NOTE_END);
    KV_NUMBER(CLAP_EVENT_NOTE_EXPRESSION);
    KV_NUMBER(CLAP_EVENT_PARAM_VALUE);
    KV_NUMBER(CLAP_EVENT_PARAM_MOD);
    KV_NUMBER(CLAP_EVENT_PARAM_GESTURE_BEGIN);
    KV_NUMBER(CLAP_EVENT_PARAM_GESTURE_END);
    KV_NUMBER(CLAP_EVENT_TRANSPORT);
    KV_NUMBER(CLAP_EVENT_MIDI);
    KV_NUMBER(CLAP_EVENT_MIDI_SYSEX);
    KV_NUMBER(CLAP_EVENT_MIDI2);
    KV_NUMBER(CLAP_TRANSPORT_HAS_TEMPO);
    KV_NUMBER(CLAP_PROCESS_ERROR);
    KV_NUMBER(CLAP_PROCESS_CONTINUE);
    KV_NUMBER(CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    KV_NUMBER(CLAP_PROCESS_TAIL);
    KV_NUMBER(CLAP_PROCESS_SLEEP);
    KV_NUMBER(CLAP_AUDIO_PORT_IS_MAIN);
    KV_NUMBER(CLAP_AUDIO_PORT_SUPPORTS_64BITS);
    KV_NUMBER(CLAP_AUDIO_PORT_PREFERS_64BITS);
    KV_NUMBER(CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE);
    KV_NUMBER(CLAP_NOTE_DIALECT_CLAP);
    KV_NUMBER(CLAP_NOTE_DIALECT_MIDI);
    KV_NUMBER(CLAP_NOTE_DIALECT_MIDI_MPE);
    KV_NUMBER(CLAP_NOTE_DIALECT_MIDI2);
    KV_NUMBER(CLAP_PARAM_IS_STEPPED);
    KV_NUMBER(CLAP_PARAM_IS_PERIODIC);
    KV_NUMBER(CLAP_PARAM_IS_HIDDEN);
    KV_NUMBER(CLAP_PARAM_IS_READONLY);
    KV_NUMBER(CLAP_PARAM_IS_BYPASS);
    KV_NUMBER(CLAP_PARAM_IS_AUTOMATABLE);
    KV_NUMBER(CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID);
    KV_NUMBER(CLAP_PARAM_IS_AUTOMATABLE_PER_KEY);
    KV_NUMBER(CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL);
    KV_NUMBER(CLAP_PARAM_IS_AUTOMATABLE_PER_PORT);
    KV_NUMBER(CLAP_PARAM_IS_MODULATABLE);
    KV_NUMBER(CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID);
    KV_NUMBER(CLAP_PARAM_IS_MODULATABLE_PER_KEY);
    KV_NUMBER(CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL);
    KV_NUMBER(CLAP_PARAM_IS_MODULATABLE_PER_PORT);
    KV_NUMBER(CLAP_PARAM_REQUIRES_PROCESS);
    KV_NUMBER(CLAP_PARAM_IS_ENUM);
    KV_NUMBER(CLAP_LOG_DEBUG);
    KV_NUMBER(CLAP_LOG_INFO);
    KV_NUMBER(CLAP_LOG_WARNING);
    KV_NUMBER(CLAP_LOG_ERROR);
    KV_NUMBER(CLAP_LOG_FATAL);
    KV_NUMBER(CLAP_LOG_HOST_MISBEHAVING);
    KV_NUMBER(CLAP_LOG_PLUGIN_MISBEHAVING);
    KV_NUMBER(CLAP_PRESET_DISCOVERY_LOCATION_FILE);
    KV_NUMBER(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    KV_NUMBER(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
    KV_NUMBER(CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);
    KV_NUMBER(CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT);
    KV_NUMBER(CLAP_PRESET_DISCOVERY_IS_FAVORITE);
    KV_NUMBER(CLAP_TIMESTAMP_UNKNOWN);
    KV_NUMBER(CLAP_POSIX_FD_READ);
    KV_NUMBER(CLAP_POSIX_FD_WRITE);
    KV_NUMBER(CLAP_POSIX_FD_ERROR);

    // Host and plug-in find each other's factories and extensions by comparing these strings at
    // run time. A misspelt id would still compile and only make a lookup come back empty, so the
    // text itself is compared here.
    KV_TEXT(CLAP_PLUGIN_FACTORY_ID);
    KV_TEXT(CLAP_PLUGIN_FEATURE_INSTRUMENT);
    KV_TEXT(CLAP_PLUGIN_FEATURE_SYNTHESIZER);
    KV_TEXT(CLAP_PLUGIN_FEATURE_STEREO);
    KV_TEXT(CLAP_PORT_MONO);
    KV_TEXT(CLAP_PORT_STEREO);
    KV_TEXT(CLAP_EXT_AUDIO_PORTS);
    KV_TEXT(CLAP_EXT_NOTE_PORTS);
    KV_TEXT(CLAP_EXT_PARAMS);
    KV_TEXT(CLAP_EXT_STATE);
    KV_TEXT(CLAP_EXT_GUI);
    KV_TEXT(CLAP_EXT_LOG);
    KV_TEXT(CLAP_EXT_THREAD_CHECK);
    KV_TEXT(CLAP_EXT_TIMER_SUPPORT);
    KV_TEXT(CLAP_EXT_POSIX_FD_SUPPORT);
    KV_TEXT(CLAP_EXT_LATENCY);
    KV_TEXT(CLAP_EXT_TAIL);
    KV_TEXT(CLAP_EXT_PRESET_LOAD);
    KV_TEXT(CLAP_EXT_PRESET_LOAD_COMPAT);
    KV_TEXT(CLAP_PRESET_DISCOVERY_FACTORY_ID);
    KV_TEXT(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT);
    KV_TEXT(CLAP_WINDOW_API_WIN32);
    KV_TEXT(CLAP_WINDOW_API_COCOA);
    KV_TEXT(CLAP_WINDOW_API_X11);
    KV_TEXT(CLAP_WINDOW_API_WAYLAND);

    return listing;
}

// The quoted name is the environment variable and the bare one a macro that the build has to
// define as a path string. The variable wins when it is set and not empty; an empty value counts
// as unset and falls back to the macro.
std::string layoutFilePath() {
    if (const char* path = std::getenv("KORVANE_CLAP_LAYOUT_FILE"); path && *path) return path;
    return KORVANE_CLAP_LAYOUT_FILE;
}

// The lines of a listing, with the one difference of Windows x64 applied: the X11 window id
// is an unsigned long, 4 bytes there.
std::set<std::string> listingLines(std::ifstream& file) {
    std::set<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        // Strips the carriage return that a listing saved with CRLF line ends keeps when read on
        // other systems. This has to come before the next check: a blank CRLF line holds just "\r"
        // and would otherwise enter the set as a line of its own.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines and lines starting with # carry no layout, so a listing may use them for
        // spacing and remarks.
        if (line.empty() || line.front() == '#') continue;
#if defined(_WIN32)
        // Both rewrites match the complete line, so they do nothing to a listing that already
        // holds the 4-byte form. The size and type lines have to change together, because
        // ourLayout produces both from the same member.
        if (line == "clap_window.x11.sizeof 8") line = "clap_window.x11.sizeof 4";
        if (line == "clap_window.x11.type u64") line = "clap_window.x11.type u32";
#endif
        lines.insert(line);
    }
    return lines;
}

// The layout of what the shared reference leaves out, kept beside this test.
std::set<std::string> supplementListingLines() {
    std::ifstream file(KORVANE_CLAP_SUPPLEMENT_LAYOUT_FILE);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so fits only void
    // functions. After a failed open the function still returns an empty set, which the supplement
    // test then stops on.
    EXPECT_TRUE(file) << "cannot read " << KORVANE_CLAP_SUPPLEMENT_LAYOUT_FILE;
    return listingLines(file);
}

// The struct or constant a line describes: the text before the first dot or blank.
std::string itemOf(const std::string& line) { return line.substr(0, line.find_first_of(". ")); }

// Puts each line on its own indented row of a failure message. googletest evaluates the streamed
// text only when the expectation fails, so a passing run does not call this.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "  " + line + "\n";
    return text;
}

// Reports both directions of the difference. A wrong value appears in both lists: if the reference
// has "S.m.offsetof 16" and ours gives 8, the first list shows the line with 16 and the second the
// line with 8. A name found in one list only is an entry that the other side lacks.
void expectSameLines(const std::set<std::string>& expected, const std::set<std::string>& ours) {
    std::vector<std::string> missing;  // in the reference, not produced by our declarations
    // set_difference needs both ranges sorted by the same ordering, which two sets of std::string
    // guarantee.
    std::set_difference(expected.begin(), expected.end(), ours.begin(), ours.end(),
                        std::back_inserter(missing));
    std::vector<std::string> extra;  // produced by ours, not in the reference
    std::set_difference(ours.begin(), ours.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    // Both checks are EXPECT, so a mismatch prints the two lists together and wrong values can be
    // paired up by name.
    EXPECT_TRUE(missing.empty()) << "reference lines we do not match:\n" << joined(missing);
    EXPECT_TRUE(extra.empty()) << "our lines that differ from the reference:\n" << joined(extra);
}

TEST(ClapLayout, MatchesThePublishedInterface) {
    std::ifstream file(layoutFilePath());
    // GTEST_SKIP leaves the test at once, so a machine without the reference reports a skip and
    // not a failure.
    if (!file) GTEST_SKIP() << "no reference layout at " << layoutFilePath();
    std::set<std::string> expected = listingLines(file);
    // Checked before the merge, since the supplement would hide an empty reference file. The
    // comparison would then report nearly all of our lines as extra instead of naming the cause.
    ASSERT_FALSE(expected.empty());
    // Moves the supplement's lines into the set. A line present in both files counts once, but the
    // same name with two different values stays as two lines, and at least one of them will then
    // be reported as unmatched.
    expected.merge(supplementListingLines());
    const Listing listing = ourLayout();
    expectSameLines(expected, listing.lines());
}

// Runs on every machine: the supplement travels with the source tree.
TEST(ClapLayout, WhatTheReferenceLeavesOutMatchesTheSupplement) {
    const std::set<std::string> expected = supplementListingLines();
    ASSERT_FALSE(expected.empty());
    std::set<std::string> items;
    // Reduces the supplement to the structs and constants it names:
    // "clap_plugin_timer_support.on_timer.sizeof 8" and the struct's other lines all give
    // "clap_plugin_timer_support".
    for (const std::string& line : expected) items.insert(itemOf(line));
    const Listing listing = ourLayout();
    std::set<std::string> ours;
    // Keeps our lines only for the items the supplement names, because the rest belong to the
    // reference and would show up as extra. The supplement therefore has to list an item
    // completely: a member we list for one of its structs but the file lacks is reported. A struct
    // the file does not mention at all is left to the other test.
    for (const std::string& line : listing.lines())
        if (items.count(itemOf(line)) != 0) ours.insert(line);
    expectSameLines(expected, ours);
}

}  // namespace
