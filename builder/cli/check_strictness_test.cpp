// SPDX-License-Identifier: MIT
// `vessa check` on damaged copies of the sample tables: every damage made by
// hand is found, and every case goes to the outside validator's cross-check
// (testing/cross_check.py), which requires that whatever the validator finds
// wrong, the check found wrong too. Sound tables, the samples and one this
// engine built and changed, report nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "check_command.h"
#include "tables/table.h"
#include "testing/churned_table.h"
#include "testing/index_check.h"
#include "testing/index_test_support.h"
#include "testing/table_internals.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using vessa::testing::TreePages;

// multitag.dbf: a 1218-byte header, 279-byte records; ZONE is N(3) at byte
// 22 of a record, LB logical at 21, the rate columns N(8,2) from 31.
constexpr size_t kHeaderLength = 1218;
constexpr size_t kRecordLength = 279;
size_t recordAt(size_t recno)
{
    return kHeaderLength + (recno - 1) * kRecordLength;
}
size_t descriptorAt(size_t field)
{
    return tables::dbf::kHeaderSize + (field - 1) * tables::dbf::kDescriptorSize;
}

void putU32(std::string& file, size_t offset, uint32_t value)
{
    tables::putU32(vessa::testing::bytesAt(file, offset), value);
}
uint32_t getU32(const std::string& file, size_t offset)
{
    return tables::getU32(reinterpret_cast<const uint8_t*>(file.data() + offset));
}

using Damage = std::function<void(std::string& dbf, std::string& cdx, const TreePages& tag)>;

struct HandMade {
    const char* what;
    Damage apply;
};

// Each kind of damage, by hand; the tag is multitag's KEY, a root over leaves.
const std::vector<HandMade>& handMade()
{
    using tables::cdx::kPageSize;
    static const std::vector<HandMade> cases = {
        {"bytes after the end marker", [](auto& dbf, auto&, auto&) { dbf += "junk"; }},
        {"end marker replaced", [](auto& dbf, auto&, auto&) { dbf.back() = '\0'; }},
        {"end marker and a record's worth cut off",
         [](auto& dbf, auto&, auto&) { dbf.resize(dbf.size() - 100); }},
        {"letters in a numeric field",
         [](auto& dbf, auto&, auto&) { dbf[recordAt(7) + 22] = 'x'; }},
        {"numeric field not right-aligned",
         [](auto& dbf, auto&, auto&) { dbf.replace(recordAt(8) + 22, 3, "4  "); }},
        {"rate without its decimals",
         [](auto& dbf, auto&, auto&) { dbf.replace(recordAt(9) + 31, 8, "    1234"); }},
        {"logical neither true nor false",
         [](auto& dbf, auto&, auto&) { dbf[recordAt(10) + 21] = 'X'; }},
        {"deletion flag neither blank nor star",
         [](auto& dbf, auto&, auto&) { dbf[recordAt(11)] = '#'; }},
        {"junk after a field name",
         [](auto& dbf, auto&, auto&) { dbf[descriptorAt(2) + 9] = 'Q'; }},
        {"field name with a blank",
         [](auto& dbf, auto&, auto&) { dbf[descriptorAt(3) + 1] = ' '; }},
        {"unknown field type", [](auto& dbf, auto&, auto&) { dbf[descriptorAt(4) + 11] = 'Z'; }},
        {"decimals on a logical field",
         [](auto& dbf, auto&, auto&) { dbf[descriptorAt(4) + 17] = 2; }},
        {"junk in a descriptor's offset word",
         [](auto& dbf, auto&, auto&) { dbf[descriptorAt(5) + 13] = 7; }},
        {"junk in a descriptor's reserved bytes",
         [](auto& dbf, auto&, auto&) { dbf[descriptorAt(6) + 25] = 1; }},
        {"field list without its end",
         [](auto& dbf, auto&, auto&) { dbf[kHeaderLength - 2] = ' '; }},
        {"junk in the filler after the field list",
         [](auto& dbf, auto&, auto&) { dbf[kHeaderLength - 1] = 'z'; }},
        {"record length unlike the fields",
         [](auto& dbf, auto&, auto&) { dbf[tables::dbf::kRecordLengthAt] = 20; }},
        {"unknown version byte", [](auto& dbf, auto&, auto&) { dbf[0] = 0x07; }},
        {"last-update month 13", [](auto& dbf, auto&, auto&) { dbf[2] = 13; }},
        {"reserved header byte set", [](auto& dbf, auto&, auto&) { dbf[30] = 1; }},
        {"index flag cleared", [](auto& dbf, auto&, auto&) { dbf[tables::dbf::kFlagsAt] = 0; }},
        {"orphan index page", [](auto&, auto& cdx, auto&) { cdx.append(kPageSize, '\0'); }},
        {"free list to a page in use",
         [](auto&, auto& cdx, auto& tag) {
             putU32(cdx, tables::cdx::kHdrFreeList, tag.levels.back()[1]);
         }},
        {"free list in a loop",
         [](auto&, auto& cdx, auto&) {
             const uint32_t first = uint32_t(cdx.size());
             cdx.append(2 * kPageSize, '\0');
             putU32(cdx, first, first + kPageSize);
             putU32(cdx, first + kPageSize, first);
             putU32(cdx, tables::cdx::kHdrFreeList, first);
         }},
        {"free list past the file's end",
         [](auto&, auto& cdx, auto&) {
             const uint32_t last = uint32_t(cdx.size());
             cdx.append(kPageSize, '\0');
             putU32(cdx, last, last + 8 * kPageSize);
             putU32(cdx, tables::cdx::kHdrFreeList, last);
         }},
        {"leaf its own right sibling",
         [](auto&, auto& cdx, auto& tag) {
             const uint32_t leaf = tag.levels.back()[1];
             putU32(cdx, leaf + tables::cdx::kNodeRight, leaf);
         }},
        {"leaf key count one short",
         [](auto&, auto& cdx, auto& tag) {
             auto* count =
                 vessa::testing::bytesAt(cdx, tag.levels.back()[0] + tables::cdx::kNodeCount);
             tables::putU16(count, uint16_t(tables::getU16(count) - 1));
         }},
        {"file header without its own option bit",
         [](auto&, auto& cdx, auto&) {
             cdx[tables::cdx::kHdrOptions] = char(tables::cdx::kTagHeaderOptions);
         }},
        {"FOR bit on a tag without FOR",
         [](auto&, auto& cdx, auto&) {
             // Every tag header of the directory; the first without a FOR text gets the bit.
             const TreePages directory = vessa::testing::treePages(cdx, 0);
             for (uint32_t page : directory.levels.back()) {
                 const tables::cdx::Node leaf =
                     vessa::testing::nodeAt(cdx, page, directory.keyLength);
                 for (size_t i = 0; i < leaf.count(); ++i) {
                     const uint32_t header = leaf.recnos[i];
                     if ((cdx[header + tables::cdx::kHdrOptions] & tables::cdx::kOptFor) != 0)
                         continue;
                     cdx[header + tables::cdx::kHdrOptions] |= char(tables::cdx::kOptFor);
                     return;
                 }
             }
         }},
    };
    return cases;
}

class CheckStrictnessTest : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(m_dir / "cases"); }

    // A case folder NAME/ with t.dbf and t.cdx.
    void addCase(const std::string& name, const std::string& dbf, const std::string& cdx)
    {
        const fs::path folder = m_dir / "cases" / name;
        fs::create_directories(folder);
        vessa::testing::writeFile((folder / "t.dbf").string(), dbf);
        vessa::testing::writeFile((folder / "t.cdx").string(), cdx);
    }

    // Every case's name, in order.
    std::vector<std::string> cases() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir / "cases"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // `vessa check` on a case; its exit code, with what it printed in `said`.
    // The case is kept for the cross-check with the verdict.
    int check(const std::string& name, std::string* said = nullptr)
    {
        std::ostringstream out, err;
        const std::string table = (m_dir / "cases" / name / "t.dbf").string();
        const int code = vessa::cli::runCheck(table, out, err);
        if (said != nullptr) *said = out.str() + err.str();
        vessa::testing::keepForCrossCheck(table, code != 0, "check_strictness");
        return code;
    }

    vessa::testing::TempFolder m_folder;
    fs::path m_dir = m_folder.dir();
};

std::string sample(const std::string& name)
{
    return vessa::testing::readFile(vessa::testing::fixture(name));
}

TEST_F(CheckStrictnessTest, FindsWhateverTheValidatorFindsAndEveryDamageMadeByHand)
{
    const std::string dbf = sample("multitag.dbf"), cdx = sample("multitag.cdx");
    const TreePages tag = vessa::testing::tagPages(cdx, "KEY");
    ASSERT_EQ(tag.levels.size(), 2u);
    ASSERT_GE(tag.levels.back().size(), 3u);
    std::map<std::string, std::string> handNames;
    for (size_t i = 0; i < handMade().size(); ++i) {
        std::string d = dbf, c = cdx;
        handMade()[i].apply(d, c, tag);
        const std::string name = "hand" + std::to_string(100 + i);
        handNames[name] = handMade()[i].what;
        addCase(name, d, c);
    }
    // Byte changes, cut files and junk appended at random places of both
    // files, on a small table with seven tags and on an empty one.
    std::mt19937 random(20261214);
    const std::pair<std::string, std::string> samples[] = {
        {dbf, cdx}, {sample("empty.dbf"), sample("empty.cdx")}};
    for (int i = 0; i < 300; ++i) {
        auto [d, c] = samples[i % 2];
        std::string& file = random() % 2 == 0 ? d : c;
        const size_t at = random() % file.size();
        switch (random() % 4) {
            case 0:
                file.resize(at);
                break;
            case 1:
                file.append(1 + random() % 600, char(random()));
                break;
            default:
                for (int n = 1 + int(random() % 3); n > 0; --n)
                    file[random() % file.size()] = char(random());
                break;
        }
        addCase("random" + std::to_string(1000 + i), d, c);
    }

    const std::vector<std::string> names = cases();
    ASSERT_EQ(names.size(), handMade().size() + 300);
    int found = 0;
    for (const std::string& name : names) {
        std::string said;
        const int ours = check(name, &said);
        if (ours != 0) ++found;
        if (handNames.count(name) != 0) {
            EXPECT_NE(ours, 0) << handNames[name] << "\n" << said;
        }
        // Every case has its index file, whatever its damage.
        EXPECT_EQ(said.find("the index file is missing"), std::string::npos) << name << "\n"
                                                                             << said;
    }
    // The random damage is mostly visible, to the check and to the validator.
    EXPECT_GT(found, 100);
    vessa::testing::expectValidatorToFlagAtLeast("check_strictness", 101);
}

TEST_F(CheckStrictnessTest, SoundTablesReportNothing)
{
    for (const char* name : {"keyed", "multitag", "empty"})
        addCase(name, sample(std::string(name) + ".dbf"), sample(std::string(name) + ".cdx"));
    // A table this engine indexed and changed all over: splits, emptied and freed nodes.
    addCase("changed", sample("keyed.dbf"), "");
    const std::string changed = (m_dir / "cases" / "changed" / "t.dbf").string();
    fs::remove(m_dir / "cases" / "changed" / "t.cdx");
    ASSERT_TRUE(vessa::testing::churnKeyedTable(changed).isOk());
    EXPECT_NE(getU32(vessa::testing::readFile(changed.substr(0, changed.size() - 3) + "cdx"),
                     tables::cdx::kHdrFreeList),
              0u);  // nodes were freed
    {
        auto opened = tables::Table::open(changed);
        ASSERT_TRUE(opened.ok()) << opened.status().message();
        ASSERT_TRUE(opened.value()->reindex().isOk());
        ASSERT_TRUE(opened.value()->close().isOk());
    }

    // The cross-check requires the validator to find nothing either.
    const std::vector<std::string> names = cases();
    ASSERT_EQ(names.size(), 4u);
    for (const std::string& name : names) {
        std::string said;
        EXPECT_EQ(check(name, &said), 0) << name << "\n" << said;
    }
}

}  // namespace
