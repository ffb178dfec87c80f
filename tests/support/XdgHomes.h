// The user's own profile store and files stay out of a test program: for its whole run, the XDG directories
// (and so the program's installed layout) point into a temporary tree. Child processes inherit them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "tests/support/TempTree.h"

namespace fopa::test {

class XdgHomes : public testing::Environment {
public:
    void SetUp() override {
        tree_ = std::make_unique<TempTree>();
        setenv("XDG_CONFIG_HOME", tree_->path("config").c_str(), 1);
        setenv("XDG_DATA_HOME", tree_->path("data").c_str(), 1);
        // Journals of its own too: test programs run side by side, and one execution at a time holds them.
        setenv("XDG_STATE_HOME", tree_->path("state").c_str(), 1);
    }
    void TearDown() override { tree_.reset(); }

private:
    std::unique_ptr<TempTree> tree_;
};

}  // namespace fopa::test
