// The table of words: figures put where a language's sentences need them,
// the language chosen by the locale, and a second language that is one
// file more (here a pseudo-language made from English's, "xx").

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "narration/narration.hpp"
#include "explore/sweep.hpp"
#include "files/runs_table.hpp"
#include "programs/kept_runs.hpp"
#include "support/files.hpp"
#include "support/program.hpp"
#include "words/words.hpp"

namespace slingshot {
namespace {

// English again after each case.
struct InEnglish : ::testing::Test {
    void TearDown() override { choose_language(""); }
};

using WordTable = InEnglish;

TEST_F(WordTable, FiguresGoWhereTheirNamesStand) {
    const struct {
        Word word;
        std::vector<Figure> figures;
        std::string said;
    } cases[] = {
        {Words::narrate_step, {{"frame", "185"}}, "Step to frame 185."},
        {Words::narrate_closest, {{"frame", "258"}, {"distance", "0.35"}},
         "m2 and m3 passed closest in frame 258, 0.35 apart."},
        // In any order, and a figure's own braces stay as they are.
        {Words::narrate_closest, {{"distance", "{frame}"}, {"frame", "7"}},
         "m2 and m3 passed closest in frame 7, {frame} apart."},
        // A figure not given leaves its place as it is written.
        {Words::narrate_step, {}, "Step to frame {frame}."},
        {Words::narrate_list, {{"first", "a, b"}, {"next", "c"}}, "a, b, c"},
    };
    for (const auto& c : cases) {
        std::string line;
        if (c.figures.size() == 0) {
            line = say(c.word);
        } else if (c.figures.size() == 1) {
            line = say(c.word, {c.figures[0]});
        } else {
            line = say(c.word, {c.figures[0], c.figures[1]});
        }
        EXPECT_EQ(line, c.said);
    }
    EXPECT_EQ(two_decimals(51.639777), "51.64");
    EXPECT_EQ(two_decimals(0.345), "0.34") << "rounded from the double's exact value, as the report rounds";
}

TEST_F(WordTable, TheLocaleChoosesTheLanguageAndEnglishIsTheRest) {
    const struct {
        const char* locale;
        const char* taken;
    } cases[] = {
        {"xx", "xx"},         {"xx_YY.UTF-8", "xx"}, {"xx-YY", "xx"}, {"xx@euro", "xx"},
        {"xxx_YY", "en"},     {"en_GB.UTF-8", "en"}, {"C", "en"},     {"POSIX", "en"},
        {"", "en"},           {"de_DE.UTF-8", "en"}, {"x", "en"},
    };
    for (const auto& c : cases) EXPECT_EQ(choose_language(c.locale), c.taken) << c.locale;
}

// A second language, one table more: the narrator says a whole cycle in it,
// each sentence its own, the figures where it puts them.
TEST_F(WordTable, ASecondLanguageIsOneTableMore) {
    ASSERT_EQ(choose_language("xx_YY"), "xx");
    EXPECT_EQ(say(Words::narrate_closest, {{"frame", "258"}, {"distance", "0.35"}}), "[0.35 apart, closest in frame 258]");
    testing::HeadlessProgram p;
    std::vector<std::string> said;
    Narrator narrator;
    p.progress.listener = [&](CycleEvent event, const CycleProgress& at) {
        for (std::string& s : narrator.tell(event, at)) said.push_back(std::move(s));
    };
    testing::answer(p.host, testing::scenario_options(false, false, false));
    p.host.type(" ");
    p.run();
    ASSERT_GE(said.size(), 10u);
    for (const std::string& s : said) {
        EXPECT_EQ(s.front(), '[') << s;
        EXPECT_EQ(s.back(), ']') << s;
    }
    EXPECT_EQ(said[1], "[Answer: [Enter alone]. Taken as the first choice: [speed up].]");
}

// A table of runs is the same file in every language, its verdicts as its
// header and its scenario's columns: the page keeps only rows of that
// shape, and a row written in another language's words was dropped from
// the stored table at the next visit. The sweep's summary says the verdict
// in the language's words.
TEST_F(WordTable, TheTablesVerdictsAreTheSameInEveryLanguage) {
    ASSERT_EQ(choose_language("xx"), "xx");
    const RunFigures escaping{51.64, 44.90, 38.59, 99.20}, falling{51.64, 30.00, 38.59, 99.20};
    EXPECT_EQ(runs_row({{}, false, escaping}), "up,small,fast,0,51.64,44.90,38.59,99.20,escapes\n");
    EXPECT_EQ(runs_row({{}, false, falling}), "up,small,fast,0,51.64,30.00,38.59,99.20,falls back\n");
    const SweepRange range{StartValue::m2_angle, 992, 993, 1, 1};
    const std::vector<SweepRow> rows{{"99.2", 99.2, escaping, 258, 0.35}, {"99.3", 99.3, falling, 250, 0.5}};
    const std::string csv = sweep_csv(range, rows);
    EXPECT_NE(csv.find(",escapes\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",falls back\n"), std::string::npos) << csv;
    EXPECT_EQ(verdict_words(escaping), "[escapes]");
    EXPECT_EQ(verdict_words(falling), "[falls back]");
}

// A refusal built from another refusal is the language's whole: a table of
// runs that is a pipe is said to be kept only in a plain file in the
// language's words, not only where the words are English.
TEST_F(WordTable, ARefusalThatWrapsAnotherIsTheLanguages) {
    ASSERT_EQ(choose_language("xx"), "xx");
    testing::ScratchFolder folder;
    const std::string pipe = (folder.path / "runs.csv").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    bool not_table = false;
    std::string error;
    EXPECT_FALSE(open_runs_file(pipe, not_table, error));
    EXPECT_EQ(error, "[" + pipe + ": [not a plain file]; a table of runs is kept only in one]");
}

} // namespace
} // namespace slingshot
