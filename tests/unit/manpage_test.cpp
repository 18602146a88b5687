// The manual page, kavrel(6), beside the README: every word the program accepts is in it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/options.h"

namespace {

std::string manual_page()
{
    std::ifstream in(KAVREL_SOURCE_DIR "/doc/kavrel.6");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the page names the command-line word as roff writes it, each dash escaped ("\-scale"),
// as a whole word: "-joy" is not named by "\-joy_coin".
bool names(const std::string &page, const std::string &word)
{
    std::string roff;
    for (char c : word)
        roff += c == '-' ? std::string("\\-") : std::string(1, c);
    for (size_t at = page.find(roff); at != std::string::npos; at = page.find(roff, at + 1)) {
        const size_t end = at + roff.size();
        const bool word_ends = end == page.size() || !(isalnum(static_cast<unsigned char>(page[end])) || page[end] == '_');
        // Not the end of a longer word: after "\-" or a letter.
        const bool word_starts = at == 0 || !(isalnum(static_cast<unsigned char>(page[at - 1])) ||
                                              (at >= 2 && page.compare(at - 2, 2, "\\-") == 0));
        if (word_ends && word_starts)
            return true;
    }
    return false;
}

TEST(ManualPage, NamesEveryOptionTheProgramAccepts)
{
    const std::string page = manual_page();
    ASSERT_NE(page.find(".TH KAVREL 6"), std::string::npos) << "doc/kavrel.6 not found or not the page";
    std::vector<std::string> words;
    for (const OptionWord &o : option_words())
        words.push_back(dashed(o));
    for (const char *w : command_words())
        words.push_back(w);
    for (const std::string &w : words)
        EXPECT_TRUE(names(page, w)) << w << " is not in doc/kavrel.6";
}

TEST(ManualPage, TheCheckSeesAWordOnlyWhole)
{
    const std::string page = "\\-joy_coin N\n\\-\\-help\n";
    EXPECT_TRUE(names(page, "-joy_coin"));
    EXPECT_TRUE(names(page, "--help"));
    EXPECT_FALSE(names(page, "-joy"));
    EXPECT_FALSE(names(page, "-help"));  // only a part of "\-\-help"
    EXPECT_FALSE(names(page, "-scale"));
}

}  // namespace
