/*
 * Checks how MonoManager picks and loads the assemblies a test bundle lists, and how it looks up
 * engine and script classes and methods. Every test shares the one manager and the one load that
 * MonoTestEnvironment performs, and reads that load's result code, console text and reports after
 * the fact. Only the lookup tests capture fresh reports with their own ConsoleCapture. The
 * expectations depend on the bundle: entry 2 holds TestScripts, while entries 1, 3 and 4 end up
 * with no image.
 */
#include "MonoTestEnvironment.h"

#include "Runtime/Mono/MonoIncludes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Velto {
namespace {

using Testing::ConsoleCapture;
using Testing::MonoTestEnvironment;

// Every test reads the single manager that the environment set up, not a fresh one.
MonoManager& Manager()
{
    return MonoTestEnvironment::Get().Manager();
}

TEST(MonoManagerTests, LoadsTheFlaggedAssembliesFromTheBundle)
{
    MonoTestEnvironment& env = MonoTestEnvironment::Get();
    // The corrupt assembly failed, so the load reports a failure but goes on.
    EXPECT_EQ(env.LoadResult(), MonoManager::kAssemblyLoadFailed);
    ASSERT_NE(Manager().GetEngineImage(), nullptr);
    EXPECT_STREQ(mono_image_get_name(Manager().GetEngineImage()), "VeltoEngine");
    EXPECT_EQ(Manager().GetAssemblyImage(1), nullptr);
    ASSERT_NE(env.ScriptsImage(), nullptr);
    EXPECT_STREQ(mono_image_get_name(env.ScriptsImage()), "TestScripts");
    EXPECT_EQ(Manager().GetAssemblyImage(3), nullptr);
    EXPECT_EQ(Manager().GetAssemblyImage(4), nullptr);
    EXPECT_EQ(Manager().GetAssemblyIndex(env.ScriptsImage()), 2);
    // Corlib is loaded by the runtime but is not a bundle entry, so its index is -1.
    EXPECT_EQ(Manager().GetAssemblyIndex(mono_get_corlib()), -1);
}

TEST(MonoManagerTests, ChoosesAssembliesByEntryAndFile)
{
    // The vector lines up with the bundle entries by index, and entries 1 and 3 are not chosen.
    const std::vector<bool> expected = {true, false, true, false, true};
    EXPECT_EQ(Manager().GetAvailableAssemblies(), expected);
}

TEST(MonoManagerTests, NeverLoadsEntryOne)
{
    // Entry 1 is never chosen, so neither its class nor its assembly is known to the runtime
    // afterwards.
    EXPECT_EQ(Manager().FindClassInAnyAssembly("", "SkippedScript"), nullptr);
    MonoAssemblyName* name = mono_assembly_name_new("SkippedAssembly");
    EXPECT_EQ(mono_assembly_loaded(name), nullptr);
    mono_assembly_name_free(name);
}

TEST(MonoManagerTests, ReportsAFailedAssemblyOnceAndAnAbsentOneNever)
{
    const std::string& console = MonoTestEnvironment::Get().LoadConsole();
    // The corrupt file shows up in the console and in exactly one report, while the absent
    // Missing.dll leaves no console text at all.
    EXPECT_NE(console.find("Failed loading assembly Managed/Corrupt.dll\n"), std::string::npos);
    const auto& reports = MonoTestEnvironment::Get().LoadReports();
    const auto failed = std::count_if(reports.begin(), reports.end(), [](const ConsoleCapture::Report& report) {
        return report.message == "Loading script assembly \"Managed/Corrupt.dll\" failed!";
    });
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(console.find("Missing.dll"), std::string::npos);
}

TEST(MonoManagerTests, GameAssemblyUsesTheEngineAssemblyLoadedFromMemory)
{
    MonoClass* script = MonoTestEnvironment::Get().ScriptClass("CallTarget");
    ASSERT_NE(script, nullptr);
    MonoClass* base = mono_class_get_parent(script);
    EXPECT_STREQ(mono_class_get_name(base), "MonoBehaviour");
    EXPECT_EQ(mono_class_get_image(base), Manager().GetEngineImage());
}

TEST(MonoManagerTests, MissingRequiredClassIsReportedAndOptionalIsNot)
{
    struct Case {
        const char* name;
        bool optional;
        bool found;
        bool reported;
    };
    // A class that is found reports nothing; a missing class reports once when required and not at
    // all when optional.
    const Case cases[] = {
        {"Debug", false, true, false},
        {"NoSuchClass", false, false, true},
        {"NoSuchClass", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.optional ? " optional" : " required"));
        // A fresh capture for each case keeps the report counts from adding up across cases.
        ConsoleCapture capture;
        EXPECT_EQ(Manager().LookupEngineClass(c.name, c.optional) != nullptr, c.found);
        EXPECT_EQ(capture.Reports().size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(capture.Reports()[0].message,
                      "Mono Class NoSuchClass couldn't be found! This might lead to random crashes later on!");
        }
    }
}

TEST(MonoManagerTests, CommonClassesReportMissingRequiredEntriesOnly)
{
    const auto& reports = MonoTestEnvironment::Get().LoadReports();
    // This matches a name with a space on each side, as in "Mono Class NoSuchClass couldn't be
    // found!", so a name that only sits inside a longer one does not count.
    const auto mentions = [&reports](const std::string& name) {
        return std::any_of(reports.begin(), reports.end(), [&name](const ConsoleCapture::Report& report) {
            return report.message.find(" " + name + " ") != std::string::npos;
        });
    };
    // Optional entries absent from the engine assembly leave no trace.
    for (const char* optional : {"RaycastHit", "HostData", "Terrain", "WWW", "ProceduralPropertyDescription"}) {
        SCOPED_TRACE(optional);
        EXPECT_FALSE(mentions(optional));
    }
    const CommonScriptingClasses& common = Manager().GetCommonClasses();
    EXPECT_NE(common.engineObject, nullptr);
    EXPECT_NE(common.component, nullptr);
    EXPECT_NE(common.invokeMember, nullptr);
    EXPECT_NE(common.extractStringFromExceptionInternal, nullptr);
    EXPECT_NE(common.postprocessStacktrace, nullptr);
    // These two entries are the runtime's own corlib classes, not lookups in the engine assembly.
    EXPECT_EQ(common.systemInt32, mono_get_int32_class());
    EXPECT_EQ(common.enumBase, mono_get_enum_class());
    // cullAllTerrains is absent and optional, so it stays null without a report.
    EXPECT_EQ(common.cullAllTerrains, nullptr);
    // The physics records and the layer mask are all found.
    for (const char* physics : {"LayerMask", "Collision", "ContactPoint", "ControllerColliderHit"}) {
        SCOPED_TRACE(physics);
        EXPECT_FALSE(mentions(physics));
    }
    EXPECT_NE(common.layerMask, nullptr);
    EXPECT_NE(common.collision, nullptr);
    EXPECT_NE(common.contactPoint, nullptr);
    EXPECT_NE(common.controllerColliderHit, nullptr);
}

TEST(MonoManagerTests, FindsClassesAndMethodsByName)
{
    EXPECT_NE(Manager().FindClassInAnyAssembly("", "CallTarget"), nullptr);
    EXPECT_NE(Manager().FindClassInAnyAssembly("VeltoEngine", "Debug"), nullptr);
    EXPECT_NE(Manager().FindEngineOrEditorMethod("StackTraceUtility", "SetProjectFolder"), nullptr);
    EXPECT_EQ(Manager().FindEngineOrEditorMethod("StackTraceUtility", "NoSuchMethod"), nullptr);

    // This capture sees only the two method lookups below: the optional one stays silent, and the
    // required one adds one report naming both the class and the method.
    ConsoleCapture capture;
    EXPECT_EQ(Manager().LookupOptionalEngineMethod("Debug", "NoSuchMethod"), nullptr);
    EXPECT_TRUE(capture.Reports().empty());
    EXPECT_EQ(Manager().LookupEngineMethod("Debug", "NoSuchMethod"), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "Mono Class Debug and method NoSuchMethod couldn't be found! This might lead to random crashes later on!");
}

TEST(MonoManagerTests, LooksUpScriptClassesByEntryOrAssemblyName)
{
    // A script class can be found through its bundle entry name with .dll or through its bare
    // assembly name; an empty namespace means a global class.
    EXPECT_NE(Manager().LookupScriptClass("TestScripts.dll", "", "CallTarget"), nullptr);
    EXPECT_NE(Manager().LookupScriptClass("TestScripts", "", "CallTarget"), nullptr);
    EXPECT_NE(Manager().LookupScriptClass("VeltoEngine.dll", "VeltoEngine", "Debug"), nullptr);
    EXPECT_EQ(Manager().LookupScriptClass("Missing.dll", "", "CallTarget"), nullptr);
    EXPECT_EQ(Manager().LookupScriptClass("TestScripts.dll", "", "NoSuchClass"), nullptr);
}

TEST(MonoManagerTests, AssemblyPathsAreRelativeToTheDataFolder)
{
    // Only the relative path is built, with the Managed folder placed before the file name.
    EXPECT_EQ(MonoManager::GetAssemblyPath("Game.dll"), "Managed/Game.dll");
}

} // namespace
} // namespace Velto
