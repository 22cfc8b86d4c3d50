// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "rates/rate_file_frame.h"
#include "rates/rate_rows.h"

namespace vessa {

// A rate file read whole: its frame and its rows read ahead.
struct ReadRateFile {
    RateFileFrame frame;
    RateRows rows;
};

// Reads the rate files of a run one ahead, on a thread of its own: while one
// file is converted, the next one of the plan is read and its rows split, so
// the conversion finds it ready. Reading has no effect but its result, and
// that result (a refusal, or the error that ends the run) is given when the
// file is asked for, in the run's order, as if it were read then.
class RateFileReadAhead {
public:
    RateFileReadAhead();
    ~RateFileReadAhead();
    RateFileReadAhead(const RateFileReadAhead&) = delete;
    RateFileReadAhead& operator=(const RateFileReadAhead&) = delete;

    // The files to be asked for, in order; the first is read at once. Any
    // plan before is dropped, the file being read for it finished first.
    void plan(std::vector<std::string> paths);

    // The file at `path`, which passed `checked`, read as readRateFileFrame()
    // reads it, with its rows: answers that function's refusal and raises its
    // errors. The file the plan has next comes from the thread, which then
    // starts on the one after it; a file the plan did not foresee drops the
    // plan and is read here. `file` lasts until the next call.
    std::optional<std::string> read(const std::string& path, const RateFilePath& checked,
                                    const ReadRateFile*& file);

private:
    // One file read, by the thread or here, and how it ended.
    struct Slot {
        ReadRateFile file;
        std::string path;
        std::optional<std::string> refusal;
        std::exception_ptr error;
        bool checked = false;  // the path passed its checks when it was read
    };
    // Reads slot.path into the slot, its checks made there unless `checked` gives them.
    static void readInto(Slot& slot, const RateFilePath* checked);
    void work();
    // Hands slot `slot` and the plan's file `next` to the thread.
    void startLocked(size_t slot, size_t next);
    void waitIdleLocked(std::unique_lock<std::mutex>& lock);

    Slot m_slots[2];
    std::vector<std::string> m_plan;
    size_t m_next = 0;       // the plan's file the thread reads or has read
    size_t m_ready = 0;      // the slot it reads into
    size_t m_given = 0;      // the slot of the file read() gave last
    bool m_pending = false;  // the thread holds or finished a file of the plan
    bool m_busy = false;     // the thread is reading
    bool m_stopping = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::thread m_thread;
};

}  // namespace vessa
