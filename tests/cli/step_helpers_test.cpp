#include <gtest/gtest.h>

#include "progress_view.h"
#include "step.h"

namespace tavox::cli {
namespace {

TEST(CardName, FollowsTheProgrammersNamingRule) {
    struct Case {
        const char* path;
        const char* card;
    };
    const Case cases[] = {
        {"/work/My Board.pack", "MyBoard.PACK"},
        {"Controller Board V2.enu", "Controll.ENU"},
        {"a.b.pac", "a.PAC"},
        {"  spaced.Pack  ", "spaced.PACK"},
        {"short.pkz", "short.PKZ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CardNameFor(c.path), c.card) << c.path;
}

TEST(Readback, SizeComesFromTheParameterLine) {
    EXPECT_EQ(ParameterBytes("8192 bytes"), 8192);
    EXPECT_EQ(ParameterBytes("none"), 0);
    EXPECT_EQ(ParameterBytes("8192"), std::nullopt);
    EXPECT_EQ(ParameterBytes("bytes"), std::nullopt);
    EXPECT_EQ(ExpandPattern("out/{programmer}-ch{channel}.hex", {3, "5A170004"}),
              "out/5A170004-ch3.hex");
    EXPECT_EQ(ExpandPattern("{channel}{channel}", {1, ""}), "11");
}

TEST(ProgressBar, FillsWithTheFractionAndClampsIt) {
    const Device d{2, "5A170003"};
    EXPECT_EQ(BarLine(d, 0.5, "prog Flash", 10), "ch  2  5A170003  [#####-----]  50%  prog Flash");
    EXPECT_EQ(BarLine(d, 1.7, "done", 4), "ch  2  5A170003  [####] 100%  done");
    EXPECT_EQ(BarLine(d, -1, "", 4), "ch  2  5A170003  [----]   0%  ");
}

}  // namespace
}  // namespace tavox::cli
