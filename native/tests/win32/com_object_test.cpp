/*
 * Checks how ComObject answers queries and counts references, how ComPtr shares that count, and
 * how CoTaskMemory reads as text. The first two tests put a Probe on the heap, step through
 * changes of ownership and read the count after them with references(). A global tally of living
 * probes then shows that the last release destroyed the object. Because the tally is shared, a
 * probe leaked by one test would also upset the checks of a later one.
 */
#include "win32/com_object.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "win32/co_task_memory.h"
#include "win32/com_ptr.h"

namespace korvane::win32 {
namespace {

// Interfaces of our own with ids of ours, as the browser view declares WebView2's.
struct IProbe : IUnknown {
    virtual int STDMETHODCALLTYPE value() = 0;
};
struct IProbeExtension : IProbe {};
const IID kProbeId = {0x6b0d7a8e, 0x41c2, 0x4f0e, {0x9a, 0x51, 0x2e, 0x77, 0x0c, 0x1d, 0x93, 0x0a}};
const IID kProbeExtensionId = {0x6b0d7a8e, 0x41c2, 0x4f0e, {0x9a, 0x51, 0x2e, 0x77, 0x0c, 0x1d, 0x93, 0x0b}};
const IID kUnrelatedId = {0x6b0d7a8e, 0x41c2, 0x4f0e, {0x9a, 0x51, 0x2e, 0x77, 0x0c, 0x1d, 0x93, 0x0c}};

// Counts the probes alive, as the fakes of the tests count theirs.
int probesAlive = 0;

// The base is told of kProbeId alone, though the class implements IProbeExtension. Since that
// interface derives from IProbe, one pointer serves both ids.
class Probe final : public ComObject<IProbeExtension, kProbeId> {
public:
    explicit Probe(bool offersExtension) : offersExtension_(offersExtension) { ++probesAlive; }
    int STDMETHODCALLTYPE value() override { return 7; }

private:
    // Private, so a test can neither put a probe on the stack nor delete it; it has to end through
    // Release.
    ~Probe() override { --probesAlive; }
    bool answers(REFIID id) const override {
        return ComObject::answers(id) || (offersExtension_ && IsEqualIID(id, kProbeExtensionId));
    }

    const bool offersExtension_;
};

// Reads the count without changing it: for an object held once, AddRef makes 2 and Release returns
// 1. The caller must hold a reference, or the object would already be gone.
ULONG references(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

TEST(ComObject, AnswersIUnknownItsOwnIdAndWhatItSaysItAnswers) {
    struct Case {
        const char* name;
        const IID& id;
        bool offersExtension;
        HRESULT expected;
    };
    const Case cases[] = {
        {"IUnknown", __uuidof(IUnknown), false, S_OK},
        {"its own id", kProbeId, false, S_OK},
        {"an id it adds", kProbeExtensionId, true, S_OK},
        {"an id it could add but does not", kProbeExtensionId, false, E_NOINTERFACE},
        {"an unrelated id", kUnrelatedId, true, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        auto* probe = new Probe(c.offersExtension);
        // Starts as a non-null junk value, so the null check below passes only if a failed query
        // really cleared the pointer.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(probe->QueryInterface(c.id, &object), c.expected) << c.name;
        if (c.expected == S_OK) {
            EXPECT_EQ(object, static_cast<IProbeExtension*>(probe)) << c.name;
            EXPECT_EQ(references(probe), 2u) << c.name << ": the answer holds a reference";
            // Gives back the reference the query added, leaving the one from new for the final
            // Release to bring to 0.
            probe->Release();
        } else {
            EXPECT_EQ(object, nullptr) << c.name;
            EXPECT_EQ(references(probe), 1u) << c.name;
        }
        // A null out pointer gives E_POINTER whether or not the id is supported, and must add no
        // reference, or the next Release would not return 0.
        EXPECT_EQ(probe->QueryInterface(c.id, nullptr), E_POINTER) << c.name;
        EXPECT_EQ(probe->Release(), 0u) << c.name;
        EXPECT_EQ(probesAlive, 0) << c.name << ": the last release deletes";
    }
}

TEST(ComPtr, HoldsOneReferenceThroughCopiesMovesAndQueries) {
    // A new probe starts with one reference. attach takes that one over without adding its own, so
    // the count stays 1 and owner does the final release.
    IProbe* probe = new Probe(true);
    {
        const auto owner = ComPtr<IProbe>::attach(probe);
        EXPECT_EQ(references(probe), 1u);
        ComPtr<IProbe> copy = owner;
        EXPECT_EQ(references(probe), 2u);
        const ComPtr<IProbe> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(references(probe), 2u);
        {
            const ComPtr<IProbeExtension> extension = owner.as<IProbeExtension, kProbeExtensionId>();
            ASSERT_TRUE(extension);
            EXPECT_EQ(extension->value(), 7);
            // The three are owner, moved and extension. Leaving this block drops the last, so
            // reused below makes it 3 again, not 4.
            EXPECT_EQ(references(probe), 3u);
            EXPECT_FALSE((owner.as<IProbe, kUnrelatedId>()));
        }
        ComPtr<IProbe> reused = ComPtr<IProbe>::share(probe);
        EXPECT_EQ(references(probe), 3u);
        reused.put();
        EXPECT_EQ(references(probe), 2u) << "put drops the reference held";
    }
    EXPECT_EQ(probesAlive, 0);
}

TEST(CoTaskMemory, ReadsAMissingStringAsEmpty) {
    CoTaskMemory<wchar_t> text;
    EXPECT_STREQ(text.text(), L"");
    *text.put() = static_cast<wchar_t*>(CoTaskMemAlloc(3 * sizeof(wchar_t)));
    // The block has room for exactly the two letters and the terminator.
    std::wcscpy(text.get(), L"ok");
    EXPECT_STREQ(text.text(), L"ok");
}

}  // namespace
}  // namespace korvane::win32
