/*
 * Checks the typed value and the keyed list that holds such values. A number answers only its own
 * type's getter and gives a default elsewhere, while text is parsed on demand by whichever getter
 * is called. The list tests then cover replacing, removing and looking up keys, including the
 * lookups that end the process.
 */
#include "Utilities/PropertyList.h"

#include <gtest/gtest.h>

using namespace Quendal;

TEST(PropertyTest, TypedGettersDoNotConvertBetweenNumbers) {
    Property i(3);
    EXPECT_EQ(i.asString(), "3");
    EXPECT_EQ(i.asInt(), 3);
    EXPECT_EQ(i.asFloat(), 0.0f);
    Property f(2.5f);
    EXPECT_EQ(f.asInt(), 0);
    EXPECT_EQ(f.asFloat(), 2.5f);
    EXPECT_EQ(f.asColor(), Color::White);
    EXPECT_EQ(f.asRect(), Rect::UnitRect);
}

TEST(PropertyTest, StringReadsAsAnything) {
    struct Case {
        const char* text;
        int asInt;
        float asFloat;
    } cases[] = {{"  42abc", 42, 42.0f}, {"abc", 0, 0.0f}, {"1.9", 1, 1.9f}};
    // Parsing skips leading spaces and stops at the first character that does not fit, so "1.9"
    // read as an int gives 1.
    for (const Case& c : cases) {
        Property p(c.text);
        EXPECT_EQ(p.asInt(), c.asInt) << c.text;
        EXPECT_FLOAT_EQ(p.asFloat(), c.asFloat) << c.text;
    }
    Property four("4");
    EXPECT_EQ(four.asVector2(), Vector2(4, 0));
    // Missing components keep the defaults: only x comes from the text, the rest from the unit
    // rectangle.
    EXPECT_EQ(four.asRect(), Rect(4, 0, 1, 1));
    // A channel above 255 is clamped, so 300 becomes 255.
    EXPECT_EQ(Property("300 20 30 255").asColor(), Color(255, 20, 30, 255));
}

TEST(PropertyTest, TextForms) {
    struct Case {
        Property p;
        const char* text;
    } cases[] = {
        {Property(0.1f), "0.1"},
        {Property(1000000.0f), "1e+06"},
        {Property(1234567.0f), "1.23457e+06"},
        {Property(1.0f / 3.0f), "0.333333"},
        {Property(Vector2(1.5f, -2.0f)), "1.5 -2"},
        {Property(Color(10, 20, 30, 255)), "10 20 30 255"},
        {Property(Rect(1, 2, 3.5f, 4)), "1 2 3.5 4"},
        {Property(-17), "-17"},
    };
    // Floats print with six significant digits, so 1234567 becomes 1.23457e+06.
    for (const Case& c : cases) EXPECT_EQ(c.p.asString(), c.text);
    EXPECT_EQ(Property(5).description(), "<int: 5>");
}

TEST(PropertyListTest, KeysAndDescription) {
    PropertyList list;
    EXPECT_EQ(list.description(), "{\n}\n");
    list.setValueForKey("b", Property(1));
    list.setValueForKey("a", Property("x"));
    list.setValueForKey("b", Property(2.5f));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list["b"].getType(), Property::PT_FLOAT);
    EXPECT_EQ(&list.at("b"), &list["b"]);
    // Entries come out in key order, so a precedes b although b was set first.
    EXPECT_EQ(list.description(), "{\n\ta = <string: x>\n\tb = <float: 2.5>\n}\n");
    list.removeValueForKey("zz");
    list.removeValueForKey("a");
    EXPECT_FALSE(list.keyExists("a"));
    // This lookup reports a missing key as null, where operator[] and at stop the process.
    EXPECT_EQ(list.getValueForKey("a"), nullptr);
}

TEST(PropertyListTest, MissingKeyLogsAndStops) {
    PropertyList list;
    EXPECT_DEATH((void)list["level"], "No property name 'level'");
    EXPECT_DEATH((void)list.at("level"), "No property name 'level'");
}
