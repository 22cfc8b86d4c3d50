// SPDX-License-Identifier: MIT
#include "dbf/field_lookup.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace tables {
namespace {

// Names in every spelling, asked for again and again in an order that makes
// the remembered names collide, always find the layout's own answer.
TEST(FieldLookupTest, RepeatedNamesInAnyCaseFindTheSameFieldAsTheLayout)
{
    // The layout is built by hand, with 8-byte fields laid end to end from offset 1.
    std::vector<FieldInfo> fields;
    uint32_t offset = 1;
    for (const char* name : {"KEY", "COUNTRY", "YEAR", "LB", "ZONE", "WEIGHT", "LUN_SGL", "LUN_MTL",
                             "KOV_SGL", "HALK_PKG", "HALK_PAK", "TOVI_PKG", "NOL_PKG", "RIV_PAK"}) {
        fields.push_back(FieldInfo{name, 'N', offset, 8, 2});
        offset += 8;
    }
    const RecordLayout layout(fields, offset);
    const FieldLookup lookup(layout);
    std::vector<std::string> names;
    for (const FieldInfo& field : layout.fields()) {
        std::string lower = field.name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string mixed = lower;
        mixed[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[0])));
        // Three spellings that must be found, then one letter too many and one too few.
        names.insert(names.end(), {field.name, lower, mixed, field.name + "X", lower.substr(1)});
    }
    // The empty and the overlong name bypass the recent names and go to the table on every call.
    names.insert(names.end(), {"", "A_NAME_LONGER_THAN_FIFTEEN", "K"});
    for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = 0; i < names.size(); ++i) {
            // There are 14 * 5 + 3 = 73 names, which shares no factor with 7, so each pass asks
            // for every name once, in scattered order.
            const std::string& name = names[(i * 7 + static_cast<size_t>(pass)) % names.size()];
            EXPECT_EQ(lookup.find(name), layout.find(name)) << "'" << name << "'";
        }
    }
    // A fixed answer that does not depend on layout.find(): LUN_MTL is the eighth field.
    EXPECT_EQ(lookup.find("lun_mtl"), &layout.fields()[7]);
    EXPECT_EQ(lookup.find("LUN_MT"), nullptr);
}

}  // namespace
}  // namespace tables
