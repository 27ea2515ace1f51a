/*
 * Checks that a default InputEvent is ignored, with zeroed fields and no command name. It also
 * checks that copy construction, assignment and CopyFrom give the target its own command-name
 * buffer holding equal text, replacing or clearing any name the target held.
 */
#include "Runtime/GUI/InputEvent.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Velto {
namespace {

TEST(InputEventTests, ADefaultEventIsIgnoredWithEverythingZero)
{
    const InputEvent event;
    EXPECT_EQ(event.type, kEventIgnore);
    EXPECT_EQ(event.mousePosition, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(event.button, 0);
    EXPECT_EQ(event.pressure, 0.0f);
    EXPECT_EQ(event.character, 0);
    EXPECT_EQ(event.commandName, nullptr);
}

TEST(InputEventTests, CopiesOwnTheirCommandName)
{
    InputEvent original;
    original.type = kEventKeyDown;
    // A non-default key code shows that plain fields are copied along with the name.
    original.keyCode = 273;
    original.SetCommandName("Copy");

    InputEvent copy(original);
    ASSERT_NE(copy.commandName, nullptr);
    // Different pointers mean the copy holds a separate buffer.
    EXPECT_NE(copy.commandName, original.commandName);
    EXPECT_STREQ(copy.commandName, "Copy");
    EXPECT_EQ(copy.keyCode, 273);

    InputEvent assigned;
    assigned.SetCommandName("Paste");
    assigned = original;
    EXPECT_STREQ(assigned.commandName, "Copy");
    EXPECT_NE(assigned.commandName, original.commandName);

    const InputEvent& same = assigned;
    assigned = same;   // assigning itself keeps the name
    EXPECT_STREQ(assigned.commandName, "Copy");

    InputEvent without;
    // Copying from an event without a name clears the name and resets the type.
    assigned.CopyFrom(without);
    EXPECT_EQ(assigned.commandName, nullptr);
    EXPECT_EQ(assigned.type, kEventIgnore);
}

} // namespace
} // namespace Velto
