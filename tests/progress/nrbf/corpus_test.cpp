// Real streams written by .NET: every one must read, none is a save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progress/nrbf/Nrbf.h"
#include "support/DotNetCorpus.h"

using namespace vm;
using test::DotNetBlob;

TEST(NrbfCorpus, EveryDotNetStreamReads) {
    const auto corpus = test::LoadDotNetCorpus();
    // A pinned count, because a loader that returned fewer streams would let the loop pass without
    // testing them.
    ASSERT_EQ(corpus.size(), 1147u);
    size_t failures = 0;
    for (const DotNetBlob& b : corpus) {
        nrbf::Limits general;
        // Cycles are accepted here, so an object graph that loops back on itself is not a failure.
        general.rejectCycles = false;
        auto r = nrbf::Read(b.bytes, general);
        if (!r.ok()) {
            ++failures;
            ADD_FAILURE() << b.label << ": " << r.error.ToString();
            // Skips the checks below, which need the graph in r.value.
            continue;
        }
        EXPECT_NE(r.value->Root(), nullptr) << b.label;
        EXPECT_EQ(r.value->records.back().type, nrbf::RecordType::MessageEnd) << b.label;
    }
    EXPECT_EQ(failures, 0u);
}
