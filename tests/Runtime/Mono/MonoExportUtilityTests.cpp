/*
 * Exercises the native helpers that connect the engine to the Mono runtime: string conversion,
 * managed arrays, boxed booleans, instance IDs read from engine objects, managed exceptions raised
 * from internal calls, and pinned wrappers around native pointers. The tests run in the shared
 * test environment and call managed test scripts such as NativeCalls, RecordWrapper and
 * CallTarget. The two internal calls defined here must be registered, once per process, before any
 * managed method that calls them is invoked. CatchRaise and the wrapper test hand results back as
 * text through ResultText, so each check compares plain strings.
 */
#include "MonoTestHelpers.h"

#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Velto {
namespace {

using namespace Velto::Testing;

// ---- Strings ----

TEST(MonoExportUtilityTests, StringsRoundTrip)
{
    // A 300-character string sits next to short ones, the empty text, format specifiers that must
    // pass through literally, and multibyte UTF-8.
    const std::string longAscii(300, 'a');
    const char* texts[] = {"", "short", "%s %n", "caf\xc3\xa9 \xe2\x82\xac", longAscii.c_str()};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ManagedStringToString(CreateManagedString(text)), text);
    }
    // A null managed string reads as the empty text rather than failing.
    EXPECT_EQ(ManagedStringToString(nullptr), "");
}

TEST(MonoExportUtilityTests, RejectedTextBecomesTheEmptyString)
{
    // A null pointer and bytes that are not valid UTF-8 both still give a real managed string,
    // never null, of length zero.
    for (const char* text : {static_cast<const char*>(nullptr), "bad \xff\xfe utf-8"}) {
        MonoString* string = CreateManagedString(text);
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(mono_string_length(string), 0);
    }
}

// A managed string the runtime cannot turn into UTF-8 (a lone surrogate) reads
// as the empty text, long or short.
TEST(MonoExportUtilityTests, UnconvertibleManagedStringsBecomeTheEmptyText)
{
    std::vector<mono_unichar2> shortUnits{'a', 0xD800, 'b'};
    // The long case puts a lone low surrogate at index 150 of 300 units, so a failure partway
    // through a long conversion also gives the empty text.
    std::vector<mono_unichar2> longUnits(300, 'a');
    longUnits[150] = 0xDC00;
    for (const std::vector<mono_unichar2>* units : {&shortUnits, &longUnits}) {
        SCOPED_TRACE(units->size());
        MonoString* string =
            mono_string_new_utf16(mono_domain_get(), units->data(), static_cast<int32_t>(units->size()));
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(ManagedStringToString(string), "");
    }
}

// ---- Arrays ----

TEST(MonoExportUtilityTests, ValueArraysAreCopiedFromBuffers)
{
    const int32_t values[] = {3, -1, 42};
    // The int32 buffer is copied into a new int32 array, and memcmp over all 12 bytes (3 × 4)
    // checks that the copy matches the source byte for byte.
    MonoArray* array = CreateManagedArrayFromBuffer(values, 3, mono_get_int32_class());
    ASSERT_EQ(GetManagedArrayLength(array), 3);
    EXPECT_EQ(std::memcmp(GetManagedArrayStart(array, sizeof(int32_t)), values, sizeof(values)), 0);

    // A null buffer gives an empty array even when a count of 5 is asked for, and the OrZero
    // variant accepts a null array.
    EXPECT_EQ(GetManagedArrayLength(CreateManagedArrayFromBuffer(nullptr, 5, mono_get_int32_class())), 0);
    EXPECT_EQ(GetManagedArrayLengthOrZero(nullptr), 0);
}

TEST(MonoExportUtilityTests, ObjectArraysHoldTheStoredReferences)
{
    MonoArray* array = CreateManagedObjectArray(mono_get_string_class(), 2);
    SetManagedArrayElement(array, 1, AsObject(CreateManagedString("second")));
    // A full collection between the store and the read checks that the array alone keeps the new
    // string alive; element 0 was never set and stays null.
    mono_gc_collect(mono_gc_max_generation());
    EXPECT_EQ(mono_array_get(array, MonoObject*, 0), nullptr);
    EXPECT_EQ(ResultText(mono_array_get(array, MonoObject*, 1)), "second");
}

TEST(MonoExportUtilityTests, RecognisesBoxedTrue)
{
    MonoBoolean yes = 1;
    MonoBoolean no = 0;
    EXPECT_TRUE(IsBoxedTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &yes)));
    EXPECT_FALSE(IsBoxedTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &no)));
    // Only a boxed Boolean counts, so a boxed Int32 holding 1 is not true, and null is false.
    EXPECT_FALSE(IsBoxedTrue(BoxInt(1)));
    EXPECT_FALSE(IsBoxedTrue(nullptr));
}

// ---- Managed handles ----

TEST(MonoExportUtilityTests, EngineObjectLayoutMatchesTheRuntime)
{
    // The runtime's engineObject class must agree with the native ManagedEngineObject layout,
    // which the next test writes through.
    EXPECT_TRUE(VerifyManagedObjectLayout(MonoTestEnvironment::Get().Manager().GetCommonClasses().engineObject));
}

TEST(MonoExportUtilityTests, ReadsTheStoredInstanceIDOfEngineObjectsOnly)
{
    MonoObject* script = NewScript("CallTarget");
    // Writing through the native struct view sets the field the managed object holds, so -12 must
    // read back unchanged.
    reinterpret_cast<ManagedEngineObject*>(script)->instanceID = -12;
    EXPECT_EQ(InstanceIDOfManagedObject(script), -12);
    // An object that is not an engine object, such as a string, gives instance ID 0, and so does
    // null.
    EXPECT_EQ(InstanceIDOfManagedObject(AsObject(CreateManagedString("not a handle"))), 0);
    EXPECT_EQ(InstanceIDOfManagedObject(nullptr), 0);
}

// ---- Internal calls of the tests ----

int g_DestroyedLocals = 0;

// Each destruction bumps the global counter, which lets a test tell whether the local in
// NativeCalls_Raise was destroyed.
struct CountsDestruction {
    ~CountsDestruction() { ++g_DestroyedLocals; }
};

// This is the internal call behind NativeCalls::Raise; which selects one raise helper from 0 to 7,
// and any other value returns without raising, which the table below checks with 8.
void NativeCalls_Raise(int32_t which)
{
    CountsDestruction local;
    // Case 7 uses this 6000-character message, which is longer than the text that reaches managed
    // code.
    const std::string longText(6000, 'x');
    switch (which) {
    case 0: RaiseNullException(); return;
    case 1: RaiseNullExceptionFormatted("no %s", "object"); return;
    case 2: RaiseIndexOutOfRangeException("index %d", 7); return;
    case 3: RaiseSecurityException("denied"); return;
    case 4: RaiseCorlibException("InvalidOperationException", "%s", "invalid"); return;
    case 5: RaiseManagedException("System.IO", "IOException", "io %d", 1); return;
    case 6: RaiseVeltoException("Invoke repeat rate has to be larger than 0.00001F)"); return;
    case 7: RaiseVeltoException("%s", longText.c_str()); return;
    default: return;
    }
}

void* NativeCalls_WrapperPointer(MonoObject* wrapper)
{
    return GetWrapperNativePointer(wrapper);
}

void RegisterTestCallsOnce()
{
    // The function-local static is initialised once per process, so the lambda registers both
    // calls only once, however many tests call this.
    static const bool registered = [] {
        const InternalCall calls[] = {
            {"NativeCalls::Raise", &NativeCalls_Raise},
            {"NativeCalls::WrapperPointer", &NativeCalls_WrapperPointer},
        };
        RegisterInternalCalls(calls);
        return true;
    }();
    (void)registered;
}

std::string CatchRaise(int32_t which)
{
    RegisterTestCallsOnce();
    // Mono passes value-type arguments by address, so the array holds a pointer to the int32.
    void* arguments[] = {&which};
    return ResultText(
        InvokeManagedMethodLogged(MethodOf(ScriptClass("NativeCalls"), "CatchRaise", 1), nullptr, arguments, 0));
}

TEST(MonoExportUtilityTests, RaisedExceptionsReachManagedCode)
{
    struct Case {
        int32_t which;
        const char* expected;
    };
    // Each expected text is the managed exception's full type name, a bar, then its message; case
    // 0 has an empty message and case 8 raises nothing.
    const Case cases[] = {
        {0, "System.NullReferenceException|"},
        {1, "System.NullReferenceException|no object"},
        {2, "System.IndexOutOfRangeException|index 7"},
        {3, "System.Security.SecurityException|denied"},
        {4, "System.InvalidOperationException|invalid"},
        {5, "System.IO.IOException|io 1"},
        {6, "VeltoEngine.VeltoException|Invoke repeat rate has to be larger than 0.00001F)"},
        {8, "no exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        EXPECT_EQ(CatchRaise(c.which), c.expected);
    }
}

TEST(MonoExportUtilityTests, RaisingLetsNativeDestructorsRun)
{
    g_DestroyedLocals = 0;
    CatchRaise(6);
    // Exactly one destruction of the local shows that raising case 6 did not skip the native
    // frame's destructor.
    EXPECT_EQ(g_DestroyedLocals, 1);
}

TEST(MonoExportUtilityTests, LongExceptionMessagesAreCut)
{
    const std::string result = CatchRaise(7);
    // The 6000-character message reaches managed code cut to 5119 characters after the type name.
    EXPECT_EQ(result, "VeltoEngine.VeltoException|" + std::string(5119, 'x'));
}

// ---- Wrappers ----

TEST(MonoExportUtilityTests, WrappersAreMadeOnceAndReleased)
{
    RegisterTestCallsOnce();
    int record = 0;
    // A handle of 0 means no wrapper exists yet, and GetOrCreateManagedWrapper fills it in.
    ScriptingGCHandle handle = 0;
    MonoClass* wrapperClass = ScriptClass("RecordWrapper");
    MonoObject* wrapper = GetOrCreateManagedWrapper(handle, wrapperClass, &record);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(handle, 0u);
    mono_gc_collect(mono_gc_max_generation());
    EXPECT_EQ(GetOrCreateManagedWrapper(handle, wrapperClass, &record), wrapper);   // pinned: same address

    MonoMethod* read = MethodOf(ScriptClass("NativeCalls"), "CatchWrapperPointer", 1);
    // A reference argument is passed as the object pointer itself, not its address.
    void* arguments[] = {wrapper};
    // The managed method reads the wrapper's pointer through the WrapperPointer internal call, so
    // the text must be the decimal address of record.
    EXPECT_EQ(ResultText(InvokeManagedMethodLogged(read, nullptr, arguments, 0)),
              "pointer " + std::to_string(reinterpret_cast<intptr_t>(&record)));

    // Releasing clears the handle to 0 and detaches the wrapper from record, so reading it again
    // raises NullReferenceException, as a null wrapper does.
    ReleaseManagedWrapper(handle);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(ResultText(InvokeManagedMethodLogged(read, nullptr, arguments, 0)), "System.NullReferenceException");
    void* none[] = {nullptr};
    EXPECT_EQ(ResultText(InvokeManagedMethodLogged(read, nullptr, none, 0)), "System.NullReferenceException");
}

} // namespace
} // namespace Velto
