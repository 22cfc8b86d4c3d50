// SPDX-License-Identifier: MIT
#include "readback/rate_table_index.h"

#include <gtest/gtest.h>

#include <vector>

#include "layout/rate_columns.h"
#include "layout/rate_table_layout.h"
#include "readback/rate_card_read.h"
#include "readback/rate_choices.h"
#include "tables/table.h"
#include "testing/rate_table_fixture.h"

namespace vessa {
namespace {

using Names = std::vector<std::string>;

// Both indexRateTable and readRateTable set `withoutIndex` from `readOnly`, so their reads with
// these options leave the index closed.
tables::TableOptions readOnly()
{
    tables::TableOptions options;
    options.readOnly = true;
    return options;
}

RateTableContents readWhole(const std::string& path)
{
    // EXPECT and not ASSERT, as a failed ASSERT returns without a value, which a function with a
    // result cannot do. The caller gets empty contents after a failure.
    auto read = readRateTable(path, readOnly());
    EXPECT_TRUE(read.ok()) << read.status().message();
    return read.ok() ? std::move(read).value() : RateTableContents{};
}

// Every choice the lists offer, in their order.
std::vector<RateChoice> everyChoice(const RateChoices& choices)
{
    std::vector<RateChoice> all;
    for (const std::string& country : choices.countries())
        for (const bool pounds : choices.units(country))
            for (const std::string& service : choices.services(country, pounds))
                for (const std::string& kind : choices.kinds(country, pounds, service))
                    all.push_back({country, pounds, service, kind});
    return all;
}

// The index offers the choices the whole table offers, and each of its
// cards, read back by record number, is the card of the whole table.
void expectSameAsTheWholeTable(const std::string& path, unsigned threads)
{
    const RateTableContents whole = readWhole(path);
    const auto index = indexRateTable(path, readOnly(), {}, threads);
    ASSERT_TRUE(index.ok()) << index.status().message();
    // Both sides leave out deleted records but count those without a rate, although the index
    // keeps no part for a country that has only such records.
    EXPECT_EQ(index.value().records, whole.records.size());
    EXPECT_EQ(index.value().lastUpdate, whole.lastUpdate);
    const std::vector<RateChoice> offered = everyChoice(RateChoices(index.value()));
    ASSERT_EQ(offered, everyChoice(RateChoices(whole)));
    // Two empty lists would be equal too, and the loop below would then compare nothing.
    ASSERT_FALSE(offered.empty());
    for (const RateChoice& choice : offered) {
        // The card is read from the table through the index's record numbers, so a number put in
        // the wrong part or order shows here, where the lists of choices would not tell.
        const auto card = readRateCard(path, readOnly(), index.value(), choice);
        ASSERT_TRUE(card.ok()) << card.status().message();
        const RateCard expected = makeRateCard(whole, choice);
        ASSERT_FALSE(expected.rates.empty());
        EXPECT_EQ(card.value().weights, expected.weights) << choice.country << choice.kind;
        EXPECT_EQ(card.value().zones, expected.zones) << choice.country << choice.kind;
        EXPECT_EQ(card.value().rates, expected.rates) << choice.country << choice.kind;
        EXPECT_EQ(card.value().decimals, expected.decimals);
    }
}

class RateTableIndexTest : public testing::RateTableFixture {};

TEST_F(RateTableIndexTest, OffersWhatTheTableHoldsAndReadsItsCardsBack)
{
    ASSERT_TRUE(prepare());
    // Zeros and blanks, which are no rate; kilograms and pounds; a PAK copy.
    convert("USA_LUN_LB.CSV",
            "FROM,TO,M,TIER,205,202\n5,5,,,30,0\n1,1,,,10.5,9.75\n2,2,,,11,12.25\n");
    convert("USA_LUN_KG.CSV", "FROM,TO,M,TIER,202,207\n1,1,,,99,98\n3,3,,,97,96\n");
    convert("USA_HALK_LB.CSV", "FROM,TO,M,TIER,402\n1,1,,,7\n4,4,,,77\n");
    convert("CAN_LUN_LB.CSV", "FROM,TO,M,TIER,203\n7,7,,,55\n");
    {
        // A deleted record, and one of a country of its own without a rate.
        auto table = tables::Table::open(tablePath());
        // This block closes the table before the reads below open it again.
        ASSERT_TRUE(table.ok()) << table.status().message();
        ASSERT_TRUE(table.value()->go(2).ok());
        ASSERT_TRUE(table.value()->setDeleted(true).isOk());
        ASSERT_TRUE(table.value()->appendBlank().isOk());
        ASSERT_TRUE(table.value()->setText("KEY", "INT96T 1  1").isOk());
        ASSERT_TRUE(table.value()->setText("COUNTRY", "INT").isOk());
        ASSERT_TRUE(table.value()->close().isOk());
    }
    expectSameAsTheWholeTable(tablePath(), 1);
    const auto index = indexRateTable(tablePath(), readOnly());
    ASSERT_TRUE(index.ok());
    // The INT record is counted in `records`, but a part starts only with a record that holds a
    // rate. The list of countries below covers both units, where this lookup asks for one.
    EXPECT_EQ(index.value().part("INT", true), nullptr);
    EXPECT_EQ(RateChoices(index.value()).countries(), (Names{"CAN", "USA"}));
}

// Records of three countries and both units in runs that cross the
// stretches' bounds, with blanks, records without a rate and deleted ones;
// INT only near the end.
void writeLongTable(const std::string& path, uint32_t count)
{
    tables::TableOptions options;
    options.syncMode = tables::SyncMode::None;
    auto created = tables::Table::create(path, corvelsFields(), options);
    ASSERT_TRUE(created.ok()) << created.status().message();
    tables::Table& table = *created.value();
    // Record number i + 1 is written in each round. With 13000 records in three stretches the
    // bounds lie after records 4333 and 8666, inside the pounds runs of USA (4201 to 4500) and CAN
    // (8401 to 9000), so those parts have to be joined from two stretches.
    for (uint32_t i = 0; i < count; ++i) {
        // The subtraction is unsigned, so `count` has to be at least 900. With 13000, INT takes i
        // from 12101 on, which is 899 records of the last stretch alone.
        const char* country = i > count - 900 ? "INT" : (i / 1500) % 2 ? "CAN" : "USA";
        const bool pounds = (i / 700) % 2 == 0;
        ASSERT_TRUE(table.appendBlank().isOk());
        const int zone = static_cast<int>(i % 5) + 1;
        const auto weight = static_cast<int>(i);
        ASSERT_TRUE(
            table.setText("KEY", formatRateKey(country, pounds ? 'T' : 'F', zone, weight)).isOk());
        ASSERT_TRUE(table.setText("COUNTRY", country).isOk());
        ASSERT_TRUE(table.setLogical("LB", pounds).isOk());
        ASSERT_TRUE(table.setInteger("ZONE", zone).isOk());
        ASSERT_TRUE(table.setInteger("WEIGHT", weight).isOk());
        // This takes i = 0 too, so the table begins with a record that is counted but starts no
        // part. The deletion below is skipped with the rates.
        if (i % 997 == 0) continue;  // no rate at all
        if (i % 7 != 0) {
            ASSERT_TRUE(table.setNumber("LUN_SGL", 1 + i % 100).isOk());
        }
        // A stored 0 is no rate, just as a blank is none. Where i divides by 21, LUN_SGL is blank
        // and KOV_SGL is 0, so such a record mostly has no rate either.
        ASSERT_TRUE(table.setNumber("KOV_SGL", i % 3 == 0 ? 0 : 2.5).isOk());
        // The last of these is i = 12003, before INT begins, so INT must not offer this column
        // while other parts do.
        if (i % 1000 == 3) {
            ASSERT_TRUE(table.setNumber("HALK_PAK", 9.25).isOk());
        }
        if (i % 101 == 0) {
            ASSERT_TRUE(table.setDeleted(true).isOk());
        }
    }
    ASSERT_TRUE(table.close().isOk());
}

TEST_F(RateTableIndexTest, ALongTableReadInStretchesSideBySideGivesTheSameCards)
{
    const std::string path = work.file("long.dbf");
    writeLongTable(path, 13000);
    // 13000 / 4096 gives 3, so 8 threads are cut down to the same three stretches as 3, and 1
    // reads the table in one.
    for (const unsigned threads : {1U, 3U, 8U}) {
        SCOPED_TRACE(threads);
        expectSameAsTheWholeTable(path, threads);
    }
}

TEST_F(RateTableIndexTest, TellsItsProgressAndStopsWhenTold)
{
    const std::string path = work.file("long.dbf");
    writeLongTable(path, 13000);
    for (const unsigned threads : {1U, 3U}) {
        std::vector<uint32_t> told;
        const auto index = indexRateTable(
            path, readOnly(),
            [&](uint32_t read, uint32_t total) {
                // The total is the table's record count, deleted records included, and so is
                // larger than the index's `records`.
                EXPECT_EQ(total, 13000U);
                // No lock is needed: the helper threads get an empty report, and only the calling
                // thread runs this function.
                told.push_back(read);
                return true;
            },
            threads);
        ASSERT_TRUE(index.ok()) << index.status().message();
        // One thread reports at 0, 4096, 8192 and 12288 records and once more at the end. With
        // three, the first stretch of 4333 records reports twice before the closing call.
        ASSERT_GE(told.size(), 2U);
        // Each stretch's count only grows, so their sum cannot fall from one report to the next.
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        EXPECT_EQ(told.back(), 13000U);

        int calls = 0;
        const auto stopped = indexRateTable(
            path, readOnly(), [&](uint32_t, uint32_t) { return ++calls < 2; }, threads);
        ASSERT_FALSE(stopped.ok());
        EXPECT_EQ(stopped.status().message(), path + ": the read was stopped");
        // A stopped read returns before the closing report, so no third call follows.
        EXPECT_EQ(calls, 2);
    }
}

TEST_F(RateTableIndexTest, RefusesWhatReadRateTableRefuses)
{
    const std::string other = work.path() + "other.dbf";
    // Without the KEY field the table opens but does not pass as a rate table; missing.dbf below
    // fails at the opening itself.
    ASSERT_TRUE(tables::Table::create(other, {{"NAME", 'C', 0, 10, 0}}).ok());
    for (const std::string& path : {other, work.path() + "missing.dbf"}) {
        const auto index = indexRateTable(path, readOnly());
        const auto whole = readRateTable(path, readOnly());
        ASSERT_FALSE(index.ok());
        ASSERT_FALSE(whole.ok());
        // The texts agree for the missing file because indexRateTable opens the table before it
        // takes the file's stamp, which has a message of its own.
        EXPECT_EQ(index.status().message(), whole.status().message());
    }
}

}  // namespace
}  // namespace vessa
