// SPDX-License-Identifier: MIT
#include "cli/check_command.h"

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/reader_options.h"
#include "cli/table_path.h"
#include "tables/table.h"

namespace vessa::cli {

namespace {

constexpr int kProblemsShownPerTag = 20;

// A key as text: character keys as they are, others in hexadecimal.
std::string showKey(const std::string& key, char keyType)
{
    if (keyType == 'C') return "\"" + key + "\"";
    static const char* const digits = "0123456789ABCDEF";
    std::string hex = "0x";
    for (const unsigned char c : key) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// What the records say a tag must hold.
struct Expected {
    std::map<uint32_t, std::string> keyOf;         // included records and their keys
    std::map<std::string, uint32_t> firstWithKey;  // each distinct key and its lowest record
};

class TagChecker {
public:
    TagChecker(tables::IndexTag& tag, const std::vector<std::string>& records, std::ostream& out)
        : m_tag(tag), m_records(records), m_out(out)
    {
    }

    // Returns the number of problems found, after printing them and a summary line.
    int run()
    {
        const Expected expected = expectedEntries();
        std::vector<tables::IndexEntry> walked;
        if (!walk(walked)) return m_problems;
        checkOrder(walked);
        checkEntriesAgainstRecords(walked, expected);
        const long seeks = checkSeeks(expected);
        const size_t wanted = m_tag.unique() ? expected.firstWithKey.size() : expected.keyOf.size();
        if (walked.size() != wanted)
            problem("holds " + std::to_string(walked.size()) + " keys, the records call for " +
                    std::to_string(wanted));
        m_out << "tag " << m_tag.name() << ": key=\"" << m_tag.expression() << "\"";
        if (!m_tag.filter().empty()) m_out << " for=\"" << m_tag.filter() << "\"";
        m_out << (m_tag.unique() ? " unique" : "") << (m_tag.descending() ? " descending" : "")
              << " keys=" << walked.size() << " expected=" << wanted << " seeks=" << seeks << ' '
              << (m_problems == 0 ? "ok" : "FAILED") << '\n';
        return m_problems;
    }

private:
    void problem(const std::string& text)
    {
        if (++m_problems <= kProblemsShownPerTag)
            m_out << "tag " << m_tag.name() << ": " << text << '\n';
        else if (m_problems == kProblemsShownPerTag + 1)
            m_out << "tag " << m_tag.name() << ": further problems not shown\n";
    }

    Expected expectedEntries()
    {
        Expected expected;
        std::string key;
        for (uint32_t recno = 1; recno <= m_records.size(); ++recno) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(m_records[recno - 1].data());
            if (!m_tag.includes(bytes)) continue;
            m_tag.makeKey(bytes, key);
            expected.keyOf[recno] = key;
            expected.firstWithKey.emplace(key, recno);
        }
        return expected;
    }

    bool walk(std::vector<tables::IndexEntry>& walked)
    {
        auto entry = m_tag.first();
        // A walk longer than the table could hold means the tree loops.
        const size_t limit = m_records.size() + 1;
        while (entry.ok() && entry.value() && walked.size() <= limit) {
            walked.push_back(*entry.value());
            entry = m_tag.next(walked.back());
        }
        if (!entry.ok()) {
            problem("cannot be walked: " + entry.status().message());
            return false;
        }
        if (walked.size() > limit) {
            problem("walk does not end: more keys than records");
            return false;
        }
        return true;
    }

    // Stored order is ascending by key, equal keys by record number, for
    // descending tags too (they are read backwards).
    void checkOrder(const std::vector<tables::IndexEntry>& walked)
    {
        for (size_t i = 1; i < walked.size(); ++i) {
            const tables::IndexEntry& before = walked[i - 1];
            const tables::IndexEntry& entry = walked[i];
            const int order = entry.key.compare(before.key);
            if (order < 0 || (order == 0 && entry.recno <= before.recno))
                problem("key " + showKey(entry.key, m_tag.keyType()) + " of record " +
                        std::to_string(entry.recno) + " is out of order after record " +
                        std::to_string(before.recno));
            else if (order == 0 && m_tag.unique())
                problem("unique tag holds key " + showKey(entry.key, m_tag.keyType()) + " twice");
        }
    }

    void checkEntriesAgainstRecords(const std::vector<tables::IndexEntry>& walked,
                                    const Expected& expected)
    {
        std::set<uint32_t> seen;
        std::set<std::string> keys;
        for (const tables::IndexEntry& entry : walked) {
            const std::string where = "record " + std::to_string(entry.recno);
            if (entry.recno < 1 || entry.recno > m_records.size()) {
                problem("points at " + where + ", outside the table");
                continue;
            }
            if (!seen.insert(entry.recno).second) problem(where + " has more than one key");
            keys.insert(entry.key);
            const auto wanted = expected.keyOf.find(entry.recno);
            if (wanted == expected.keyOf.end())
                problem(where + " is in the tag, but its filter leaves it out");
            else if (wanted->second != entry.key)
                problem(where + " is under key " + showKey(entry.key, m_tag.keyType()) +
                        ", but its fields give " + showKey(wanted->second, m_tag.keyType()));
        }
        if (m_tag.unique()) {
            for (const auto& [key, recno] : expected.firstWithKey)
                if (keys.count(key) == 0)
                    problem("key " + showKey(key, m_tag.keyType()) + " of record " +
                            std::to_string(recno) + " is missing");
            return;
        }
        for (const auto& [recno, key] : expected.keyOf)
            if (seen.count(recno) == 0)
                problem("record " + std::to_string(recno) + " (key " +
                        showKey(key, m_tag.keyType()) + ") has no key");
    }

    // Each record the tag holds must be found by seeking its own key: the seek
    // lands on the first entry of that key, and the record is among the entries
    // that follow with the same key. A unique tag holds one record of each key:
    // the seek must land on a record with that key.
    long checkSeeks(const Expected& expected)
    {
        long found = 0;
        if (m_tag.unique()) {
            for (const auto& [key, first] : expected.firstWithKey) {
                const auto sought = m_tag.seek(key);
                const auto landed = sought.ok() && sought.value()
                                        ? expected.keyOf.find(*sought.value())
                                        : expected.keyOf.end();
                if (landed != expected.keyOf.end() && landed->second == key)
                    ++found;
                else
                    problem("key " + showKey(key, m_tag.keyType()) + " of record " +
                            std::to_string(first) + " is not found by a seek");
            }
            return found;
        }
        for (const auto& [recno, key] : expected.keyOf) {
            if (seekReaches(key, recno))
                ++found;
            else
                problem("record " + std::to_string(recno) + " is not found by seeking " +
                        showKey(key, m_tag.keyType()));
        }
        return found;
    }

    bool seekReaches(const std::string& key, uint32_t recno)
    {
        const auto sought = m_tag.seek(key);
        if (!sought.ok() || !sought.value()) return false;
        tables::IndexEntry entry{key, *sought.value()};
        for (size_t steps = 0; steps <= m_records.size(); ++steps) {
            if (entry.recno == recno) return true;
            auto next = m_tag.next(entry);
            if (!next.ok() || !next.value() || next.value()->key != key) return false;
            entry = *next.value();
        }
        return false;
    }

    tables::IndexTag& m_tag;
    const std::vector<std::string>& m_records;
    std::ostream& m_out;
    int m_problems = 0;
};

}  // namespace

int runCheck(const std::string& tablePath, std::ostream& out, std::ostream& err)
{
    auto opened = tables::Table::open(tablePathFor(tablePath), readerOptions(err));
    if (!opened.ok()) {
        err << "vessa check: " << opened.status().message() << '\n';
        return kExitRunFailed;
    }
    tables::Table& table = *opened.value();

    std::vector<std::string> records;
    records.reserve(table.recordCount());
    for (uint32_t recno = 1; recno <= table.recordCount(); ++recno) {
        const auto moved = table.go(recno);
        if (!moved.ok() || !moved.value()) {
            err << "vessa check: record " << recno << ": "
                << (moved.ok() ? "cannot be read" : moved.status().message()) << '\n';
            return kExitRunFailed;
        }
        records.emplace_back(table.record());
    }

    tables::CompoundIndex* index = table.index();
    const size_t tagCount = index ? index->tagCount() : 0;
    if (!index) out << "note: " << table.path() << " has no index\n";
    int problems = 0;
    for (size_t i = 0; i < tagCount; ++i) problems += TagChecker(index->tag(i), records, out).run();

    if (problems == 0) {
        out << "check: OK tags=" << tagCount << " records=" << records.size() << '\n';
        return kExitOk;
    }
    out << "check: FAILED (" << problems << " problems)\n";
    return kExitRejected;
}

}  // namespace vessa::cli
