/*
 * Checks FastFind and NeedleSet against std::string_view::find, over text built from NZB-like tags
 * so that matches fall at many offsets.
 */
#include "nzb/FastFind.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

TEST(FastFind, AgreesWithPlainFindEverywhere)
{
    // Tags every few bytes, needles near both ends and across the 16-byte steps.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "<segment n=\"" + std::to_string(i) + "\">x</segment>\r\n" + (i % 7 == 0 ? "<file a>" : "");
    text += "<file ";
    const std::string needles[] = { "<file ", "<file", "</segment>", "xml version", "\r\n", "<", "", "e>\r\n<file a" };
    for (const std::string& needle : needles) {
        SCOPED_TRACE(needle);
        // from runs one past the end, where find gives npos. The empty needle is included, so
        // FastFind must return from itself whenever from is within the size.
        for (std::size_t from = 0; from <= text.size() + 1; ++from) {
            ASSERT_EQ(FastFind(text, needle, from), std::string_view(text).find(needle, from)) << from;
            // Every shorter text, so the last full block and the tail both meet the needle.
            const std::string_view cut(text.data(), from);
            ASSERT_EQ(FastFind(cut, needle), cut.find(needle));
        }
    }
}

TEST(NeedleSet, FindsTheNearestOfSeveralNeedlesInOnePass)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "<file a>\r\n<segment>" + std::to_string(i) + "</segment>\r\n" + (i % 9 == 4 ? "<?xml version" : "")
            + (i % 11 == 10 ? "<!-- Generated x -->" : "");
    const NeedleSet needles { "<file ", "xml version", "<!-- Generated ", "<file" };
    const std::string_view list[] = { "<file ", "xml version", "<!-- Generated ", "<file" };
    for (std::size_t from = 0; from <= text.size(); ++from) {
        std::size_t nearest = std::string_view::npos;
        std::size_t which = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t at = std::string_view(text).find(list[k], from);
            if (at < nearest) {
                nearest = at;
                which = k;
            }
        }
        const NeedleSet::Found found = needles.Next(text, from);
        ASSERT_EQ(found.position, nearest) << from;
        // which is checked only when something was found, since it has no meaning for npos.
        if (nearest != std::string_view::npos) {
            ASSERT_EQ(found.which, which) << from;
        }
    }
}

} // namespace
} // namespace quillon
