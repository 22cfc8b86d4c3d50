// SPDX-License-Identifier: MIT
#include "cdx/cdx_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace tables;
using namespace tables::cdx;

namespace {

using Page = std::vector<uint8_t>;

// Lays the byte runs over a page of zeros, which is also what encodeNode() starts from, so a page
// built here can be compared whole with an encoded one. Nothing checks the bounds: each run must
// end within kPageSize.
Page bytesAt(std::initializer_list<std::pair<size_t, std::vector<uint8_t>>> parts)
{
    Page page(kPageSize, 0);
    for (const auto& [offset, bytes] : parts)
        std::copy(bytes.begin(), bytes.end(), page.begin() + long(offset));
    return page;
}

// The root leaf of tag KEY (C 13) in the worked example of the format notes.
Page keyLeaf()
{
    // Each 3-byte entry holds a record number in 16 bits, then a byte with the trailing pad count
    // in its high half and the shared prefix in its low half. Keys are stored from the page's end
    // backwards: ABC at 509, the D of ABD at 508 (0xA2: 10 pads, 2 bytes shared), B at 507. That
    // is 5 key bytes, so the free-space word 0x01DA is 488 - 3 * 3 - 5 = 474.
    return bytesAt({{0, {0x03, 0, 0x03, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                    {12, {0xDA, 0x01, 0xFF, 0xFF, 0, 0, 0x0F, 0x0F, 0x10, 0x04, 0x04, 0x03}},
                    {24, {0x01, 0x00, 0xA0, 0x03, 0x00, 0xA2, 0x02, 0x00, 0xC0}},
                    {507, {0x42, 0x44, 0x41, 0x42, 0x43}}});
}

// The root leaf of tag AMT (numeric, NUL padding) in the same example.
Page amountLeaf()
{
    // The same layout with 8-byte keys. The first key has no NUL at its end and is stored whole at
    // 504, the second keeps only 0x80 (0x70: 7 pads), the third 0xC0 0x29 (0x60: 6 pads). With 11
    // key bytes the free-space word is 488 - 9 - 11 = 468, or 0x01D4.
    return bytesAt({{0, {0x03, 0, 0x03, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                    {12, {0xD4, 0x01, 0xFF, 0xFF, 0, 0, 0x0F, 0x0F, 0x10, 0x04, 0x04, 0x03}},
                    {24, {0x02, 0x00, 0x00, 0x03, 0x00, 0x70, 0x01, 0x00, 0x60}},
                    {501, {0xC0, 0x29, 0x80, 0x40, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}});
}

// The file size passed is 1 MiB, so sibling and child pointers are judged against that limit
// although no file exists.
Status decode(const Page& page, uint16_t keyLength, char pad, Node& node)
{
    return decodeNode(page.data(), 0x400, keyLength, pad, 1 << 20, node);
}

// Comparing the whole page also covers what the decoded fields don't show: the free-space word,
// the masks and the zeros between entries and keys. The numeric keys start with 0x40, 0x80 and
// 0xC0, which are in order only when bytes compare as unsigned.
TEST(CdxNodeTest, DecodesAndReencodesTheWorkedExampleByteForByte)
{
    struct Case {
        Page page;
        uint16_t keyLength;
        char pad;
        std::vector<std::string> keys;
        std::vector<uint32_t> recnos;
    } cases[] = {
        {keyLeaf(), 13, ' ', {"ABC          ", "ABD          ", "B            "}, {1, 3, 2}},
        {amountLeaf(),
         8,
         '\0',
         {std::string("\x40\x1F\xFF\xFF\xFF\xFF\xFF\xFF", 8), std::string("\x80\0\0\0\0\0\0\0", 8),
          std::string("\xC0\x29\0\0\0\0\0\0", 8)},
         {2, 3, 1}},
    };
    for (const Case& c : cases) {
        Node node;
        ASSERT_TRUE(decode(c.page, c.keyLength, c.pad, node).isOk());
        EXPECT_TRUE(node.leaf && node.root);
        ASSERT_EQ(node.count(), c.keys.size());
        for (size_t i = 0; i < node.count(); ++i) {
            EXPECT_EQ(node.key(i), c.keys[i]);
            EXPECT_EQ(node.recnos[i], c.recnos[i]);
        }
        Page again(kPageSize);
        encodeNode(node, again.data());
        EXPECT_EQ(again, c.page);
    }
}

TEST(CdxNodeTest, LeafRoundTripsAtEveryKeyLengthAndEntryWidth)
{
    std::mt19937 gen(7);
    for (uint16_t keyLength : {1, 8, 10, 13, 64, 240}) {
        // 70000 needs 17 bits and 20000000 needs 25, so the record numbers outgrow two and then
        // three bytes.
        for (uint32_t maxRecno : {9u, 70000u, 20000000u}) {
            if (entryBytesFor(maxRecno, keyLength) == 0) continue;  // the tree refuses such records
            // Few letters and many blanks: keys share prefixes and trailing pads.
            std::vector<std::pair<std::string, uint32_t>> entries;
            for (int i = 0; i < 400; ++i) {
                std::string key(keyLength, ' ');
                // Only the first `used` bytes are drawn, and a drawn byte may be a blank too, so
                // the run of pads can be longer than keyLength - used.
                const size_t used = gen() % (keyLength + 1);
                for (size_t j = 0; j < used; ++j) key[j] = "AB "[gen() % 3];
                entries.emplace_back(key, 1 + gen() % maxRecno);
            }
            // decodeNode() refuses entries that don't strictly increase by key and record number,
            // so the pairs are sorted and repeated ones dropped. Short keys repeat a lot: one byte
            // and record numbers up to 9 allow just 27 pairs.
            std::sort(entries.begin(), entries.end());
            entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
            Node node;
            node.keyLength = keyLength;
            node.page = 0x400;
            for (const auto& [key, recno] : entries) {
                node.insertEntry(node.count(), key, recno);
                // The entry that no longer fits is taken out again, as encodeNode() requires a
                // node that doesn't overflow. This also runs eraseEntry()'s upkeep of keyBytes.
                if (node.overflows()) {
                    node.eraseEntry(node.count() - 1);
                    break;
                }
            }
            ASSERT_GT(node.count(), 0u);
            Page page(kPageSize);
            encodeNode(node, page.data());
            Node back;
            ASSERT_TRUE(decode(page, keyLength, ' ', back).isOk()) << keyLength << " " << maxRecno;
            EXPECT_EQ(back.keys, node.keys);
            EXPECT_EQ(back.recnos, node.recnos);
            (void)back.leafBytes();  // counts the key bytes, which a decode leaves for later
            // node.keyBytes was kept up edit by edit, while back's was summed afresh over all
            // entries, so this checks the running count against a full one.
            EXPECT_EQ(back.keyBytes, node.keyBytes);
            // The free-space word agrees with what the entries and keys use.
            EXPECT_EQ(getU16(page.data() + kLeafFree),
                      kLeafSpace - page[kLeafEntrySize] * node.count() - node.keyBytes);
        }
    }
}

// Searches within a node, against the standard library's over the same
// (key, record number) pairs: key lengths on both sides of the 8 to 16 bytes
// compared as numbers, node sizes on both sides of the final walk, keys with
// high bytes, shared prefixes and duplicates.
TEST(CdxNodeTest, SearchesAgreeWithOrderedPairs)
{
    std::mt19937 random(11);
    // 7 and 8, and 16 and 17, sit on either side of the switch between byte comparison and 128-bit
    // numbers.
    for (uint16_t keyLength : {1, 3, 7, 8, 9, 13, 15, 16, 17, 24}) {
        // Up to 8 entries the search only walks; 9 is the smallest count that takes a halving step
        // first.
        for (size_t count : {0u, 1u, 2u, 7u, 8u, 9u, 16u, 17u, 40u}) {
            // Few distinct bytes make equal keys and long shared prefixes common.
            auto makeKey = [&] {
                std::string key(keyLength, 'A');
                for (char& c : key) c = "AB\x80\xFF"[random() % 4];
                return key;
            };
            std::vector<std::pair<std::string, uint32_t>> entries(count);
            for (auto& [key, recno] : entries) {
                key = makeKey();
                // Five record numbers make repeated pairs common: one-byte keys allow only 4 * 5 =
                // 20 pairs, so 40 entries must repeat some. Equal pairs are where the two bounds
                // differ.
                recno = random() % 5;
            }
            std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
                const int c = std::memcmp(a.first.data(), b.first.data(), a.first.size());
                return c != 0 ? c < 0 : a.second < b.second;
            });
            Node node;
            node.keyLength = keyLength;
            for (const auto& [key, recno] : entries) {
                // Filled directly, past insertEntry(), so keyBytes and maxRecno are not kept up.
                // The searches read neither.
                node.keys += key;
                node.recnos.push_back(recno);
            }
            for (int probe = 0; probe < 60; ++probe) {
                const std::string key =
                    probe % 3 == 0 && count > 0 ? entries[random() % count].first : makeKey();
                // Goes up to 5, one above any stored record number, so a probe with a stored key
                // can also fall behind all entries of that key.
                const uint32_t recno = random() % 6;
                auto before = [&](const auto& entry) {
                    const int c = std::memcmp(entry.first.data(), key.data(), keyLength);
                    return c != 0 ? c < 0 : entry.second < recno;
                };
                auto notAfter = [&](const auto& entry) {
                    const int c = std::memcmp(entry.first.data(), key.data(), keyLength);
                    return c != 0 ? c < 0 : entry.second <= recno;
                };
                // For entries (K,1), (K,1), (K,3) and the probe (K,1), lower is 0 and upper is 2.
                const auto lower = size_t(
                    std::partition_point(entries.begin(), entries.end(), before) - entries.begin());
                const auto upper =
                    size_t(std::partition_point(entries.begin(), entries.end(), notAfter) -
                           entries.begin());
                ASSERT_EQ(node.lowerBound(key, recno), lower)
                    << "key length " << keyLength << ", " << count << " entries";
                ASSERT_EQ(node.upperBound(key, recno), upper)
                    << "key length " << keyLength << ", " << count << " entries";
            }
        }
    }
}

// The bytes an entry stores decide when a leaf is full; the word-wise count
// must agree with counting byte by byte, whatever the key length and pad.
TEST(CdxNodeTest, StoredKeyBytesCountSharedPrefixAndTrailingPad)
{
    std::mt19937 random(5);
    for (int i = 0; i < 20000; ++i) {
        const uint16_t keyLength = uint16_t(1 + random() % 40);
        const char pad = random() % 2 ? ' ' : '\0';
        // Few letters, so that prefixes are shared and pads run long.
        auto draw = [&] {
            std::string key(keyLength, pad);
            const size_t used = random() % (keyLength + 1);
            for (size_t k = 0; k < used; ++k) key[k] = "AB "[random() % 3];
            return key;
        };
        std::string prev = draw();
        const std::string key = draw();
        // Half the time prev takes over a random length of key's start. That may reach into key's
        // trailing pads, where the shared count has to stop.
        if (random() % 2) {
            const size_t same = random() % (keyLength + 1);
            prev.replace(0, same, key, 0, same);
        }

        // Pads are counted first and the prefix only up to them, so no byte is left out twice. For
        // "AB   " after itself, 3 pads and 2 shared bytes leave 0 to store; counting the prefix
        // first would give 5 and 3 for a 5-byte key.
        uint32_t trailing = 0;
        while (trailing < keyLength && key[keyLength - 1 - trailing] == pad) ++trailing;
        uint32_t shared = 0;
        while (shared < keyLength - trailing && prev[shared] == key[shared]) ++shared;
        ASSERT_EQ(storedKeyBytes(prev.data(), key.data(), keyLength, pad),
                  keyLength - shared - trailing)
            << "'" << prev << "' then '" << key << "'";
        ASSERT_EQ(storedKeyBytes(nullptr, key.data(), keyLength, pad), keyLength - trailing) << key;
    }
}

TEST(CdxNodeTest, DamagedPagesGiveCorruptionNotACrash)
{
    // Offsets refer to keyLeaf(). Count 0xC8 asks for 200 * 3 = 600 bytes of entries; 0xFF in byte
    // 26 claims 15 pads and 15 shared bytes of a 13-byte key; 0x41 at 507 turns the third key into
    // "A", which sorts before "ABD".
    struct Case {
        const char* what;
        std::function<void(Page&)> damage;
    } cases[] = {
        {"key count past the page", [](Page& p) { p[2] = 0xC8; }},
        {"entry size 0", [](Page& p) { p[kLeafEntrySize] = 0; }},
        {"record bits past 32", [](Page& p) { p[kLeafRecnoBits] = 40; }},
        {"mask disagrees with bits", [](Page& p) { p[kLeafRecnoMask + 2] = 0x01; }},
        {"fields wider than the entry", [](Page& p) { p[kLeafEntrySize] = 2; }},
        {"first entry shares a prefix", [](Page& p) { p[26] = 0xA2; }},
        {"counts exceed the key length", [](Page& p) { p[26] = 0xFF; }},
        {"record number 0", [](Page& p) { p[24] = 0; }},
        {"keys out of order", [](Page& p) { p[507] = 0x41; }},
        {"key bytes run into the entries",
         [](Page& p) {
             p[2] = 100;
             std::fill(p.begin() + 24, p.begin() + 324, 0x01);
         }},
        {"unknown attributes", [](Page& p) { p[0] = 7; }},
        {"sibling not on a page",
         [](Page& p) {
             // Pointers are stored low byte first, so this is 0x123, not a multiple of the page
             // size.
             p[4] = 0x23;
             p[5] = 0x01;
             p[6] = 0;
             p[7] = 0;
         }},
        {"sibling past the end",
         [](Page& p) {
             // 0x40000000 is aligned to a page but far beyond the 1 MiB that decode() gives as the
             // file size.
             p[8] = 0;
             p[9] = 0;
             p[10] = 0;
             p[11] = 0x40;
         }},
    };
    for (const Case& c : cases) {
        // A fresh page for each case, so that damage doesn't add up.
        Page page = keyLeaf();
        c.damage(page);
        Node node;
        EXPECT_TRUE(decode(page, 13, ' ', node).isCorruption()) << c.what;
    }
}

TEST(CdxNodeTest, DamagedInteriorPagesGiveCorruption)
{
    // Root interior with one entry: key "ZONE", record 249, child 0x0E00.
    auto interior = [] {
        // An interior entry is the full key, then record number and child page, both high byte
        // first: 13 + 4 + 4 = 21 bytes from offset 12 on.
        Page p = bytesAt({{0, {0x01, 0, 0x01, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                          {12, {'Z', 'O', 'N', 'E', ' ', ' ',  ' ', ' ', ' ',  ' ', ' ',
                                ' ', ' ', 0,   0,   0,   0xF9, 0,   0,   0x0E, 0}}});
        return p;
    };
    Node node;
    // The intact page must decode, or the failures below would prove nothing about the damage.
    ASSERT_TRUE(decode(interior(), 13, ' ', node).isOk());
    EXPECT_EQ(node.children, std::vector<uint32_t>{0x0E00});
    EXPECT_EQ(node.recnos, std::vector<uint32_t>{249});
    // Thirty entries would take 30 * 21 = 630 bytes. The child's four bytes start at 12 + 13 + 4,
    // so the pointer cases turn 0x0E00 into 0x0200, 0x0E10 and 0x7F000E00.
    struct Case {
        const char* what;
        std::function<void(Page&)> damage;
    } cases[] = {
        {"no keys", [](Page& p) { p[2] = 0; }},
        {"more keys than fit", [](Page& p) { p[2] = 30; }},
        {"child inside the file header", [](Page& p) { p[12 + 13 + 6] = 0x02; }},
        {"child not on a page", [](Page& p) { p[12 + 13 + 7] = 0x10; }},
        {"child past the end", [](Page& p) { p[12 + 13 + 4] = 0x7F; }},
    };
    for (const Case& c : cases) {
        Page page = interior();
        c.damage(page);
        EXPECT_TRUE(decode(page, 13, ' ', node).isCorruption()) << c.what;
    }
}

}  // namespace
