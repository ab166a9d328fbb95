/*
 * Tests the marketplace link templates and the row lists that turn blocks of ids into links. The
 * parameterized cases point each marketplace's host variable at a test host through an
 * EnvironmentGuard, then check that linkFor and appendLink give the same full link. The other
 * tests check which marketplaces have links at all, and that a host given as a full URL yields a
 * Malformed error naming its endpoint. The last test checks that IdRows joins blocks of IdText in
 * order while an earlier copy keeps its own rows.
 */
#include "tools/links/link_rows.h"
#include "tools/links/marketplace.h"

#include "environment_guard.h"
#include "net/endpoints.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// One case: the name used for the test's name, the marketplace, the endpoint whose environment
// variable is overridden, the id, and the exact link expected.
struct TemplateCase {
    const char* name;
    links::Marketplace marketplace;
    net::Endpoint host;
    std::string id;
    std::string link;
};

class LinkTemplateTest : public testing::TestWithParam<TemplateCase> {};

TEST_P(LinkTemplateTest, BuildsTheMarketplaceLink) {
    const TemplateCase& c = GetParam();
    // Hosts come from the one place that holds them, including its environment override.
    const EnvironmentGuard host(std::string(net::environmentVariable(c.host)), "shop.example.test");
    const auto link = links::linkTemplateFor(c.marketplace);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->linkFor(c.id), c.link);
    // Starting from "x" checks that appendLink adds after existing text instead of replacing it.
    std::string appended = "x";
    link->appendLink(appended, c.id);
    EXPECT_EQ(appended, "x" + c.link);
}

// The empty id and the id with spaces show that ids are copied into the link as they are, without
// escaping.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkTemplateTest,
    testing::Values(
        TemplateCase{"Douyin", links::Marketplace::Douyin, net::Endpoint::DouyinProductHost, "3581",
                     "https://shop.example.test/views/product/detail?id=3581&origin_type=604"},
        TemplateCase{"DouyinEmptyId", links::Marketplace::Douyin, net::Endpoint::DouyinProductHost, "",
                     "https://shop.example.test/views/product/detail?id=&origin_type=604"},
        TemplateCase{"Taobao", links::Marketplace::Taobao, net::Endpoint::TaobaoItemHost, "1001",
                     "https://shop.example.test/item.htm?id=1001"},
        TemplateCase{"TaobaoIdVerbatim", links::Marketplace::Taobao, net::Endpoint::TaobaoItemHost, " a b ",
                     "https://shop.example.test/item.htm?id= a b "},
        TemplateCase{"Pinduoduo", links::Marketplace::Pinduoduo, net::Endpoint::PinduoduoMobileHost,
                     "1234567890123456789",
                     "https://shop.example.test/goods.html?goods_id=1234567890123456789"}),
    [](const testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.name); });

TEST(LinkTemplateTest, JdAnd1688HaveNoLinks) {
    EXPECT_FALSE(links::hasProductLinks(links::Marketplace::Jd));
    EXPECT_FALSE(links::hasProductLinks(links::Marketplace::Alibaba1688));
    EXPECT_TRUE(links::hasProductLinks(links::Marketplace::Taobao));
}

TEST(LinkTemplateTest, AHostThatCannotBeUsedIsAnErrorNotALink) {
    // A value with a scheme is not a usable host, so linkTemplateFor returns an error instead of a
    // link.
    const EnvironmentGuard host("VARROW_TAOBAO_ITEM_HOST", "https://item.taobao.com");
    const auto link = links::linkTemplateFor(links::Marketplace::Taobao);
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error().which, net::Endpoint::TaobaoItemHost);
    EXPECT_EQ(link.error().kind, net::EndpointError::Kind::Malformed);
}

std::shared_ptr<const links::IdText> textOf(std::initializer_list<const char*> ids) {
    auto text = std::make_shared<links::IdText>();
    for (const char* id : ids)
        text->addLine(id);
    return text;
}

TEST(IdRowsTest, BlocksJoinInOrderAndCopiesStayAsTheyWere) {
    const auto first = textOf({"a", "b", "c", "d"});
    const auto second = textOf({"x", "y"});
    links::IdRows rows;
    // A block is a text, its first line and a count: {first, 0, 2} gives "a" and "b", and {first,
    // 2, 2} gives "c" and "d".
    rows.append({first, 0, 2});
    rows.append({first, 2, 2}); // continues the block before
    // The copy is taken before the later appends and must still show only its four rows.
    const links::IdRows snapshot = rows;
    rows.append({second, 1, 1});
    // A block with a count of zero adds no rows, so the size stays 5.
    rows.append({second, 0, 0}); // nothing
    ASSERT_EQ(rows.size(), 5u);
    const char* expected[]{"a", "b", "c", "d", "y"};
    for (std::size_t row = 0; row < rows.size(); ++row)
        EXPECT_EQ(rows.id(row), expected[row]) << row;
    EXPECT_EQ(snapshot.size(), 4u);
    EXPECT_EQ(snapshot.id(3), "d");

    // The template wraps each id in a prefix and a suffix: row 4 holds "y", which becomes "p-y-s".
    links::LinkRows list{rows, links::LinkTemplate{"p-", "-s"}};
    EXPECT_EQ(list.linkAt(4), "p-y-s");
}

} // namespace
