// The execution tests' helpers: a plan built entry by entry and patterned contents; the report, the pump and
// the whole-tree snapshot (treeOf) of the test support.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/Func.h"
#include "core/Ports.h"
#include "tests/support/Pumps.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/TempTree.h"

namespace fopa::test {

// The three lists.
struct Plan {
    ActionLists lists;

    // Adds to list 1, 2 or 3 an entry of any kind, as addAction places it.
    Plan& add(int list, std::int32_t kind, const std::string& src, const std::string& dst = "",
              std::int64_t size = 0, std::size_t srcRoot = kNoRoot, std::size_t dstRoot = kNoRoot) {
        ActList& entries = list == 1 ? lists.actList1 : list == 2 ? lists.actList2 : lists.actList3;
        addAction(lists, entries, kind, src, dst, size, srcRoot, dstRoot);
        return *this;
    }
    Plan& mkdir(const std::string& dir) { return add(1, ACT_MKDIR, dir); }
    Plan& rmdir(const std::string& dir) { return add(3, ACT_RMDIR, dir); }
    Plan& copy(const std::string& src, const std::string& dst) {
        std::error_code error;
        const auto size = std::filesystem::file_size(src, error);
        return add(2, ACT_COPY, src, dst, error ? 0 : static_cast<std::int64_t>(size));
    }
    Plan& del(const std::string& src) { return add(2, ACT_DEL, src); }
    Plan& move(const std::string& src, const std::string& dst) { return add(2, ACT_MOVE, src, dst); }
    Plan& move2(const std::string& src, const std::string& dst) { return add(2, ACT_MOVE2, src, dst); }
};

// The content of a file of `size` bytes that no offset mistake can reproduce.
inline std::string patterned(std::size_t size, char seed = 0) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        content[i] = static_cast<char>(seed + i * 7 + i / 4093);
    return content;
}

}  // namespace fopa::test
