#include "zclient/core/split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zclient::core {
namespace {

using namespace std::string_literals;

struct SplitCase {
    std::string text;
    char sep;
    std::vector<std::string> pieces;
};

TEST(SplitPieces, DropsEmptyPiecesAndTrimsNothing) {
    const SplitCase cases[] = {
        {"", '\n', {}},
        {"\n\n\n", '\n', {}},
        {"a", '\n', {"a"}},
        {"a\nb", '\n', {"a", "b"}},
        {"\n\na\n\n\nb\n", '\n', {"a", "b"}},
        // A carriage return is text, not a separator.
        {"Menu=A\r\nMenuItem=B\r\n", '\n', {"Menu=A\r", "MenuItem=B\r"}},
        {"\r\n\r\n", '\n', {"\r", "\r"}},
        {",,,", ',', {}},
        {" a , b ", ',', {" a ", " b "}},
        {",Menu=A,,Target=B,", ',', {"Menu=A", "Target=B"}},
        {"Action=page?a=1", '=', {"Action", "page?a", "1"}},
        {"Action=", '=', {"Action"}},
        {"=v", '=', {"v"}},
        {"k==v", '=', {"k", "v"}},
        {"  ", '=', {"  "}},
        // Only the level's own separator cuts.
        {"a=b,c", '\n', {"a=b,c"}},
        {"a=b,c", ',', {"a=b", "c"}},
        {"a\0b,c"s, ',', {"a\0b"s, "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "text '" << c.text << "' sep " << int(c.sep));
        const auto views = splitPieces(c.text, c.sep);
        EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.pieces);
    }
}

TEST(SplitPieces, PiecesAreViewsIntoTheText) {
    const std::string text = "x,yy,,z";
    const auto pieces = splitPieces(text, ',');
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].data(), text.data());
    EXPECT_EQ(pieces[1].data(), text.data() + 2);
    EXPECT_EQ(pieces[2].data(), text.data() + 6);
}

}  // namespace
}  // namespace zclient::core
