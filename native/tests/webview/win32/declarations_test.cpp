// Our WebView2 declarations against the released API: the interface ids, and the vtable slot
// and parameter types of every method the view calls or implements. A method in the wrong
// slot compiles and links, and then calls something else inside the runtime.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "webview/win32/webview2.h"

namespace {

// GCC's ABI (MinGW's too) stores a pointer to a virtual member function as one plus the
// function's byte offset in the vtable. The explicit template arguments are the parameter
// types of the released API, so a parameter of another type fails to compile.
template <typename Class, typename... Parameters>
std::ptrdiff_t slot(HRESULT (STDMETHODCALLTYPE Class::*method)(Parameters...)) {
    // Mirrors the two words of a member function pointer in this ABI. Only the first is read: the
    // second adjusts the object's address for the call and says nothing about the slot.
    struct {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } representation;
    // Stops the build under an ABI that stores these pointers in another size, where the decoding
    // below would read something else.
    static_assert(sizeof(method) == sizeof(representation));
    // The language has no cast from a member function pointer to an integer, so the bytes are
    // copied out.
    std::memcpy(&representation, &method, sizeof(representation));
    // For a function that is not virtual the word holds its plain address, which is even here. The
    // -1 can match no expected slot, so a method that lost its virtual shows up as a failed case.
    if ((representation.pointer & 1) == 0) return -1;  // not virtual
    // Dividing by the pointer size turns the byte offset into an index. Slot 3 is stored as 1 + 3
    // * 8 = 25 in a 64-bit build, and (25 - 1) / 8 = 3; in a 32-bit build it is 13, and 12 / 4 =
    // 3.
    return std::ptrdiff_t((representation.pointer - 1) / sizeof(void*));
}

// One row of the slot table. The method text serves only as the label of a failure, so it has to
// be kept in step by hand with the member named in the same row.
struct SlotCase {
    const char* method;
    // Read from our declaration by slot().
    std::ptrdiff_t slot;
    // The zero-based position in the released interface, with inherited methods counted.
    std::ptrdiff_t expected;
};

// COM calls go by position in the vtable, so adding, dropping or swapping a declaration moves the
// methods after it as well. Slots 0 to 2 belong to IUnknown (QueryInterface, AddRef, Release),
// which is why the first method of an interface that derives directly from it is expected at 3, as
// with the Invoke of each handler here. A derived interface goes on where its base ends: the last
// Controller slot listed is 25, and the Controller2 method sits at 27.
TEST(WebView2Declarations, MethodsSitInTheSlotsOfTheReleasedApi) {
    using Handler = ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
    // To add a row, write the interface and then the parameter types as explicit template
    // arguments, taken from the released API and not from our header. Left to deduction, the types
    // would come from the declaration under test and would agree with it whatever it said. The
    // expected number must likewise come from the released vtable. Methods that are declared only
    // to fill a slot need no row, because a missing filler shifts the listed methods behind it.
    const SlotCase cases[] = {
        {"Environment::CreateCoreWebView2Controller",
         slot<ICoreWebView2Environment, HWND, Handler*>(&ICoreWebView2Environment::CreateCoreWebView2Controller), 3},
        {"Environment::CreateWebResourceResponse",
         slot<ICoreWebView2Environment, IStream*, int, LPCWSTR, LPCWSTR, ICoreWebView2WebResourceResponse**>(
             &ICoreWebView2Environment::CreateWebResourceResponse),
         4},
        {"Controller::put_IsVisible", slot<ICoreWebView2Controller, BOOL>(&ICoreWebView2Controller::put_IsVisible), 4},
        {"Controller::put_Bounds", slot<ICoreWebView2Controller, RECT>(&ICoreWebView2Controller::put_Bounds), 6},
        {"Controller::MoveFocus",
         slot<ICoreWebView2Controller, COREWEBVIEW2_MOVE_FOCUS_REASON>(&ICoreWebView2Controller::MoveFocus), 12},
        {"Controller::NotifyParentWindowPositionChanged",
         slot<ICoreWebView2Controller>(&ICoreWebView2Controller::NotifyParentWindowPositionChanged), 23},
        {"Controller::Close", slot<ICoreWebView2Controller>(&ICoreWebView2Controller::Close), 24},
        {"Controller::get_CoreWebView2",
         slot<ICoreWebView2Controller, ICoreWebView2**>(&ICoreWebView2Controller::get_CoreWebView2), 25},
        {"Controller2::put_DefaultBackgroundColor",
         slot<ICoreWebView2Controller2, COREWEBVIEW2_COLOR>(&ICoreWebView2Controller2::put_DefaultBackgroundColor),
         27},
        {"CoreWebView2::get_Settings", slot<ICoreWebView2, ICoreWebView2Settings**>(&ICoreWebView2::get_Settings), 3},
        {"CoreWebView2::Navigate", slot<ICoreWebView2, LPCWSTR>(&ICoreWebView2::Navigate), 5},
        {"CoreWebView2::add_NavigationStarting",
         slot<ICoreWebView2, ICoreWebView2NavigationStartingEventHandler*, EventRegistrationToken*>(
             &ICoreWebView2::add_NavigationStarting),
         7},
        {"CoreWebView2::remove_NavigationStarting",
         slot<ICoreWebView2, EventRegistrationToken>(&ICoreWebView2::remove_NavigationStarting), 8},
        {"CoreWebView2::add_FrameNavigationStarting",
         slot<ICoreWebView2, ICoreWebView2NavigationStartingEventHandler*, EventRegistrationToken*>(
             &ICoreWebView2::add_FrameNavigationStarting),
         17},
        {"CoreWebView2::remove_FrameNavigationStarting",
         slot<ICoreWebView2, EventRegistrationToken>(&ICoreWebView2::remove_FrameNavigationStarting), 18},
        {"CoreWebView2::AddScriptToExecuteOnDocumentCreated",
         slot<ICoreWebView2, LPCWSTR, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*>(
             &ICoreWebView2::AddScriptToExecuteOnDocumentCreated),
         27},
        {"CoreWebView2::ExecuteScript",
         slot<ICoreWebView2, LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*>(&ICoreWebView2::ExecuteScript),
         29},
        {"CoreWebView2::add_WebMessageReceived",
         slot<ICoreWebView2, ICoreWebView2WebMessageReceivedEventHandler*, EventRegistrationToken*>(
             &ICoreWebView2::add_WebMessageReceived),
         34},
        {"CoreWebView2::remove_WebMessageReceived",
         slot<ICoreWebView2, EventRegistrationToken>(&ICoreWebView2::remove_WebMessageReceived), 35},
        {"CoreWebView2::add_NewWindowRequested",
         slot<ICoreWebView2, ICoreWebView2NewWindowRequestedEventHandler*, EventRegistrationToken*>(
             &ICoreWebView2::add_NewWindowRequested),
         44},
        {"CoreWebView2::remove_NewWindowRequested",
         slot<ICoreWebView2, EventRegistrationToken>(&ICoreWebView2::remove_NewWindowRequested), 45},
        {"CoreWebView2::add_WebResourceRequested",
         slot<ICoreWebView2, ICoreWebView2WebResourceRequestedEventHandler*, EventRegistrationToken*>(
             &ICoreWebView2::add_WebResourceRequested),
         55},
        {"CoreWebView2::remove_WebResourceRequested",
         slot<ICoreWebView2, EventRegistrationToken>(&ICoreWebView2::remove_WebResourceRequested), 56},
        {"CoreWebView2::AddWebResourceRequestedFilter",
         slot<ICoreWebView2, LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(&ICoreWebView2::AddWebResourceRequestedFilter),
         57},
        {"Settings::put_AreDevToolsEnabled",
         slot<ICoreWebView2Settings, BOOL>(&ICoreWebView2Settings::put_AreDevToolsEnabled), 12},
        {"Settings::put_AreDefaultContextMenusEnabled",
         slot<ICoreWebView2Settings, BOOL>(&ICoreWebView2Settings::put_AreDefaultContextMenusEnabled), 14},
        {"WebResourceRequestedEventArgs::get_Request",
         slot<ICoreWebView2WebResourceRequestedEventArgs, ICoreWebView2WebResourceRequest**>(
             &ICoreWebView2WebResourceRequestedEventArgs::get_Request),
         3},
        {"WebResourceRequestedEventArgs::put_Response",
         slot<ICoreWebView2WebResourceRequestedEventArgs, ICoreWebView2WebResourceResponse*>(
             &ICoreWebView2WebResourceRequestedEventArgs::put_Response),
         5},
        {"WebResourceRequest::get_Uri",
         slot<ICoreWebView2WebResourceRequest, LPWSTR*>(&ICoreWebView2WebResourceRequest::get_Uri), 3},
        {"WebMessageReceivedEventArgs::get_Source",
         slot<ICoreWebView2WebMessageReceivedEventArgs, LPWSTR*>(&ICoreWebView2WebMessageReceivedEventArgs::get_Source),
         3},
        {"WebMessageReceivedEventArgs::TryGetWebMessageAsString",
         slot<ICoreWebView2WebMessageReceivedEventArgs, LPWSTR*>(
             &ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString),
         5},
        {"NavigationStartingEventArgs::get_Uri",
         slot<ICoreWebView2NavigationStartingEventArgs, LPWSTR*>(&ICoreWebView2NavigationStartingEventArgs::get_Uri),
         3},
        {"NavigationStartingEventArgs::put_Cancel",
         slot<ICoreWebView2NavigationStartingEventArgs, BOOL>(&ICoreWebView2NavigationStartingEventArgs::put_Cancel), 8},
        {"NewWindowRequestedEventArgs::get_Uri",
         slot<ICoreWebView2NewWindowRequestedEventArgs, LPWSTR*>(&ICoreWebView2NewWindowRequestedEventArgs::get_Uri),
         3},
        {"NewWindowRequestedEventArgs::put_Handled",
         slot<ICoreWebView2NewWindowRequestedEventArgs, BOOL>(&ICoreWebView2NewWindowRequestedEventArgs::put_Handled),
         6},
        {"CreateCoreWebView2EnvironmentCompletedHandler::Invoke",
         slot<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(
             &ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke),
         3},
        {"CreateCoreWebView2ControllerCompletedHandler::Invoke",
         slot<Handler, HRESULT, ICoreWebView2Controller*>(&Handler::Invoke), 3},
        {"AddScriptToExecuteOnDocumentCreatedCompletedHandler::Invoke",
         slot<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(
             &ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::Invoke),
         3},
        {"ExecuteScriptCompletedHandler::Invoke",
         slot<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
             &ICoreWebView2ExecuteScriptCompletedHandler::Invoke),
         3},
        {"WebResourceRequestedEventHandler::Invoke",
         slot<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>(
             &ICoreWebView2WebResourceRequestedEventHandler::Invoke),
         3},
        {"WebMessageReceivedEventHandler::Invoke",
         slot<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>(
             &ICoreWebView2WebMessageReceivedEventHandler::Invoke),
         3},
        {"NavigationStartingEventHandler::Invoke",
         slot<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>(
             &ICoreWebView2NavigationStartingEventHandler::Invoke),
         3},
        {"NewWindowRequestedEventHandler::Invoke",
         slot<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>(
             &ICoreWebView2NewWindowRequestedEventHandler::Invoke),
         3},
    };
    // A mismatch does not end the loop, so one run lists every method that has moved. Several
    // neighbouring failures with the same difference point to one declaration added or missing
    // before them.
    for (const SlotCase& c : cases) EXPECT_EQ(c.slot, c.expected) << c.method;
}

// An interface id is what QueryInterface is asked for, so a wrong digit compiles and then makes
// the query fail or answer for another interface. The slot test cannot notice this, as it never
// looks at ids.
TEST(WebView2Declarations, InterfaceIdsAreThoseOfTheReleasedApi) {
    struct IdCase {
        const char* name;
        // A reference to the constant itself, so the row compares the very object that other code
        // linked with it would use.
        const IID& declared;
        // The id in the registry's text form, braces included, because IIDFromString accepts no
        // other.
        const wchar_t* released;
    };
    // Each id is written out a second time here, as text. Copying a new row's text from our own
    // declaration would make the comparison prove nothing; it has to come from the released API.
    const IdCase cases[] = {
        {"ICoreWebView2", IID_ICoreWebView2, L"{76eceacb-0462-4d94-ac83-423a6793775e}"},
        {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler",
         IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
         L"{b99369f3-9b11-47b5-bc6f-8e7895fcea17}"},
        {"ICoreWebView2Controller", IID_ICoreWebView2Controller, L"{4d00c0d1-9434-4eb6-8078-8697a560334f}"},
        {"ICoreWebView2Controller2", IID_ICoreWebView2Controller2, L"{c979903e-d4ca-4228-92eb-47ee3fa96eab}"},
        {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler",
         IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, L"{6c4819f3-c9b7-4260-8127-c9f5bde7f68c}"},
        {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler",
         IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, L"{4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d}"},
        {"ICoreWebView2Environment", IID_ICoreWebView2Environment, L"{b96d755e-0319-4e92-a296-23436f46a1fc}"},
        {"ICoreWebView2ExecuteScriptCompletedHandler", IID_ICoreWebView2ExecuteScriptCompletedHandler,
         L"{49511172-cc67-4bca-9923-137112f4c4cc}"},
        {"ICoreWebView2NavigationStartingEventArgs", IID_ICoreWebView2NavigationStartingEventArgs,
         L"{5b495469-e119-438a-9b18-7604f25f2e49}"},
        {"ICoreWebView2NavigationStartingEventHandler", IID_ICoreWebView2NavigationStartingEventHandler,
         L"{9adbe429-f36d-432b-9ddc-f8881fbd76e3}"},
        {"ICoreWebView2NewWindowRequestedEventArgs", IID_ICoreWebView2NewWindowRequestedEventArgs,
         L"{34acb11c-fc37-4418-9132-f9c21d1eafb9}"},
        {"ICoreWebView2NewWindowRequestedEventHandler", IID_ICoreWebView2NewWindowRequestedEventHandler,
         L"{d4c185fe-c81c-4989-97af-2d3fa7ab5651}"},
        {"ICoreWebView2Settings", IID_ICoreWebView2Settings, L"{e562e4f0-d7fa-43ac-8d71-c05150499f00}"},
        {"ICoreWebView2WebMessageReceivedEventArgs", IID_ICoreWebView2WebMessageReceivedEventArgs,
         L"{0f99a40c-e962-4207-9e92-e3d542eff849}"},
        {"ICoreWebView2WebMessageReceivedEventHandler", IID_ICoreWebView2WebMessageReceivedEventHandler,
         L"{57213f19-00e6-49fa-8e07-898ea01ecbd2}"},
        {"ICoreWebView2WebResourceRequest", IID_ICoreWebView2WebResourceRequest,
         L"{97055cd4-512c-4264-8b5f-e3f446cea6a5}"},
        {"ICoreWebView2WebResourceRequestedEventArgs", IID_ICoreWebView2WebResourceRequestedEventArgs,
         L"{453e667f-12c7-49d4-be6d-ddbe7956f57a}"},
        {"ICoreWebView2WebResourceRequestedEventHandler", IID_ICoreWebView2WebResourceRequestedEventHandler,
         L"{ab00b74c-15f1-4646-80e8-e76341d25d71}"},
        {"ICoreWebView2WebResourceResponse", IID_ICoreWebView2WebResourceResponse,
         L"{aafcc94f-fa27-48fd-97df-830ef75aaec9}"},
    };
    for (const IdCase& c : cases) {
        IID released{};
        // Guards the table itself: a mistyped literal is reported as a parse failure under its
        // name and ends the test, rather than being compared as if it were an id.
        ASSERT_EQ(IIDFromString(c.released, &released), S_OK) << c.name;
        // Compares all 16 bytes. A mismatch lets the loop go on, so the remaining ids are still
        // checked.
        EXPECT_TRUE(IsEqualIID(c.declared, released)) << c.name;
    }
}

// Types passed by value or through the loader's exports.
static_assert(sizeof(COREWEBVIEW2_COLOR) == 4 && offsetof(COREWEBVIEW2_COLOR, A) == 0 &&
              offsetof(COREWEBVIEW2_COLOR, R) == 1 && offsetof(COREWEBVIEW2_COLOR, G) == 2 &&
              offsetof(COREWEBVIEW2_COLOR, B) == 3);
// These cross the interface by value, where a different size would change how the argument is
// passed. The token is one 64-bit integer, RECT is four 32-bit fields, 4 * 4 = 16, and BOOL is a
// 32-bit integer, unlike the one-byte C++ bool.
static_assert(sizeof(EventRegistrationToken) == 8 && sizeof(RECT) == 16 && sizeof(BOOL) == 4);
// The slot test compares parameter types by name only, so it would accept an enum with another
// underlying size or other values; this line pins both down for the context that means all
// resources.
static_assert(sizeof(COREWEBVIEW2_WEB_RESOURCE_CONTEXT) == 4 && COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL == 0);
// An export looked up by name carries no type, so a call through a wrong pointer type would
// compile without complaint. The comparison takes in the return type and each parameter, and in
// 32-bit x86 builds the calling convention too, which there decides who clears the stack.
static_assert(std::is_same_v<CreateCoreWebView2EnvironmentWithOptionsFunction,
                             HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*)>);
// Not interchangeable with the type above: two arguments come first, a bool and an int, and the
// options are passed as a plain IUnknown pointer. The first parameter is the C++ bool, so changing
// it to BOOL fails here.
static_assert(std::is_same_v<CreateWebViewEnvironmentWithOptionsInternalFunction,
                             HRESULT(STDAPICALLTYPE*)(bool, int, PCWSTR, IUnknown*,
                                                      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*)>);

}  // namespace
