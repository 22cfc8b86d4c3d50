// SPDX-License-Identifier: MIT
// A run of the named operations is the engine's run (tables/run.h).
#include "xbase_context.h"

namespace xbase {

using detail::report;

void code4beginRun(CODE4* code)
{
    // A run already open is kept, so begins do not nest: the first code4endRun() ends it, and a
    // second finds none and returns success.
    if (code == nullptr || code->run) return;
    code->run = std::make_unique<tables::Run>(code->options);
    ++code->runs;
}

uint64_t code4runNumber(const CODE4* code)
{
    return code != nullptr && code->run ? code->runs : 0;
}

int code4endRun(CODE4* code)
{
    if (code == nullptr) return r4error;
    if (!code->run) return r4success;
    // Moved out first, so code->run is null even when end() fails and a new run can begin.
    const std::unique_ptr<tables::Run> run = std::move(code->run);
    return report(code, run->end());
}

int code4writeAhead(CODE4* code)
{
    if (code == nullptr) return r4error;
    if (!code->run) return r4success;
    return report(code, code->run->writeAhead());
}

void code4abandonRun(CODE4* code)
{
    if (code == nullptr || !code->run) return;
    const std::unique_ptr<tables::Run> run = std::move(code->run);
    (void)report(code, run->abandon());
}

}  // namespace xbase
