// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "framework/String.hpp"
#include "tests/support/AllocHook.hpp"
#include "tests/support/StderrLines.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using Framework::String;

namespace {

// Checks the text, length and block ownership of Framework::String, down to its behaviour when
// memory runs out. AllocHook counts allocations and releases between start() and stop(), so those
// stretches hold just the operations under test, and assertions, which may allocate, come
// afterwards. Strings without a block of their own point to one shared empty text; sharedEmpty()
// learns its address from a static default-constructed string, which lets tests compare pointers
// and not just contents.
const char* sharedEmpty()
{
    static const String empty;
    return empty.buffer();
}

} // namespace

TEST(String, EmptyStringsShareOneTextAndNeverAllocate)
{
    const char* shared = sharedEmpty();
    // Results are copied out because the strings must be destroyed before stop() for their
    // releases to be counted. Later the pointers are compared as addresses.
    const char* buffers[3];
    size_t lengths[3];
    AllocHook::start();
    {
        const String byDefault;
        const String fromNull(nullptr);
        const String fromEmpty("");
        const String* all[] = {&byDefault, &fromNull, &fromEmpty};
        for (int i = 0; i < 3; ++i) {
            buffers[i] = all[i]->buffer();
            lengths[i] = all[i]->length();
        }
    }
    const AllocHook::Counts counts = AllocHook::stop();
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.releases, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lengths[i], 0u);
        EXPECT_EQ(buffers[i], shared);
    }
    EXPECT_STREQ(shared, "");
    EXPECT_TRUE(String().isEmpty());
    EXPECT_TRUE(String("a").isNotEmpty());
}

TEST(String, AssigningAnEqualTextKeepsTheBlock)
{
    String s("abc");
    const char* const block = s.buffer();
    const String same("abc");
    const String& itself = s;
    AllocHook::start();
    s = "abc";
    s = same;
    // Self-assignment: releasing the old block before reading the source would destroy the text
    // being copied.
    s = itself;
    const AllocHook::Counts counts = AllocHook::stop();
    // The address alone proves little, as a freed block may be handed out again at the same place.
    // Together with the zero counts it shows the block was never replaced.
    EXPECT_EQ(s.buffer(), block);
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.releases, 0);
}

TEST(String, Assignment)
{
    struct Case
    {
        const char* before;
        const char* assigned;
        const char* after;
        // False leaves the location open and does not demand a private block; true requires the
        // shared empty text.
        bool onSharedEmpty;
    };
    const Case cases[] = {
        {"abc", "xyzw", "xyzw", false}, {"", "xyz", "xyz", false},
        {"abc", "", "", false}, // an empty text may still own a one-byte block
        {"abc", nullptr, "", true},     {"", nullptr, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " <- " + (c.assigned ? c.assigned : "null"));
        String s(c.before);
        s = c.assigned;
        EXPECT_STREQ(s.buffer(), c.after);
        EXPECT_EQ(s.length(), std::string(c.after).size());
        if (c.onSharedEmpty) {
            EXPECT_EQ(s.buffer(), sharedEmpty());
        }
    }
}

TEST(String, CopiesAreIndependent)
{
    String original("abc");
    String copy(original);
    String assigned;
    assigned = original;
    original = "changed";
    EXPECT_STREQ(copy.buffer(), "abc");
    EXPECT_STREQ(assigned.buffer(), "abc");
    // Equal contents would also hold if both strings shared one block, which both destructors
    // would then release.
    EXPECT_NE(copy.buffer(), assigned.buffer());
}

TEST(String, AppendAllocatesOneBlockForTheResult)
{
    struct Case
    {
        const char* before;
        const char* appended;
        const char* after;
        long allocations;
    };
    // Joining takes one new block for the whole result. Appending an empty or null text changes
    // nothing and must not allocate.
    const Case cases[] = {
        {"abc", "def", "abcdef", 1}, {"", "def", "def", 1}, {"abc", "", "abc", 0},
        {"abc", nullptr, "abc", 0},  {"", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " += " + (c.appended ? c.appended : "null"));
        String s(c.before);
        const char* const block = s.buffer();
        AllocHook::start();
        s += c.appended;
        const AllocHook::Counts counts = AllocHook::stop();
        EXPECT_STREQ(s.buffer(), c.after);
        EXPECT_EQ(s.length(), std::string(c.after).size());
        EXPECT_EQ(counts.allocations, c.allocations);
        // The old pointer must survive as well, so a buffer() taken before an empty append stays
        // usable.
        if (c.allocations == 0) {
            EXPECT_EQ(s.buffer(), block);
        }
    }
}

TEST(String, AppendingItsOwnTextDoublesIt)
{
    String s("ab");
    // The source lies in the block that the append replaces, so the old block has to live until
    // its text has been copied.
    s += s.buffer();
    EXPECT_STREQ(s.buffer(), "abab");
    EXPECT_EQ(s.length(), 4u);
    s += s;
    EXPECT_STREQ(s.buffer(), "abababab");
    // At this point the text has 8 characters, so offset 6 is the final "ab" and the result has
    // 10.
    s += s.buffer() + 6; // the tail of its own block
    EXPECT_STREQ(s.buffer(), "ababababab");
}

TEST(String, NumberFormats)
{
    struct Case
    {
        String value;
        const char* text;
    };
    // The casts choose the constructor. INT32_MIN is the value whose negation does not fit in
    // int32_t. Floats get six decimals, so 1.1920929e-07 prints as zero, and the largest float
    // needs 46 characters: 39 digits, the point and six decimals.
    const Case cases[] = {
        {String(uint32_t(3)), "3"},
        {String(uint32_t(4294967295u)), "4294967295"},
        {String(int32_t(-180)), "-180"},
        {String(int32_t(INT32_MIN)), "-2147483648"},
        {String(0.5f), "0.500000"},
        {String(-180.0f), "-180.000000"},
        {String(1.1920929e-07f), "0.000000"},
        {String(3.4028235e38f), "340282346638528859811704183484516925440.000000"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.value.buffer(), c.text);
        EXPECT_EQ(c.value.length(), std::string(c.text).size());
    }
}

TEST(String, Concatenation)
{
    // The operands are built before tracking starts, so their own blocks stay out of the count.
    const String three(uint32_t(3));
    const String x("x");
    const String empty;

    AllocHook::start();
    const String joined = "Audio Input " + three;
    const AllocHook::Counts counts = AllocHook::stop();
    EXPECT_STREQ(joined.buffer(), "Audio Input 3");
    EXPECT_EQ(joined.length(), 13u);
    // The 12 characters of the literal and the one digit go straight into a single block; copying
    // first and appending afterwards would count two.
    EXPECT_EQ(counts.allocations, 1);

    EXPECT_STREQ((x + nullptr).buffer(), "x");
    EXPECT_STREQ((x + "yz").buffer(), "xyz");
    // When both sides are empty the result falls back to the shared text and owns no block.
    EXPECT_EQ(("" + empty).buffer(), sharedEmpty());
    EXPECT_EQ((empty + "").buffer(), sharedEmpty());
}

TEST(String, EveryAllocationFailingLeavesStringsEmptySilently)
{
    String appendedTo("abc");
    String assignedTo("abc");
    const String source("source");
    size_t lengths[7];
    const char* buffers[7];

    testing::internal::CaptureStderr();
    {
        // Allocations fail until this scope ends. Lengths and pointers go into plain arrays here,
        // and the assertions wait until memory is available again.
        AllocHook::FailAll failing;
        String fromText("abc");
        String fromUnsigned(uint32_t(12));
        String fromFloat(0.5f);
        String copy(source);
        appendedTo += "def"; // the old text is lost as well
        // A failed assignment does not keep the old "abc" either; the string ends up empty.
        assignedTo = "xyz";
        const String joined = "Audio Input " + source;
        const String* all[] = {&fromText,   &fromUnsigned, &fromFloat, &copy,
                               &appendedTo, &assignedTo,   &joined};
        for (int i = 0; i < 7; ++i) {
            lengths[i] = all[i]->length();
            buffers[i] = all[i]->buffer();
        }
    }
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(err, "");
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lengths[i], 0u);
        // Pointing at the shared text shows that no string was left holding a released block or a
        // null pointer.
        EXPECT_EQ(buffers[i], sharedEmpty());
    }
    // Once memory is back the strings work again.
    appendedTo += "ok";
    EXPECT_STREQ(appendedTo.buffer(), "ok");
}
