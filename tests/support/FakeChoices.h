// The controls of the passes, as plain maps. Groups not set stand at item 0. Edits and boxes not set read as
// empty and unchecked; a strict table (one that names every edit and box its pass may read) fails the test
// on any other instead.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/Ports.h"

namespace fopa::test {

struct FakeChoices : Choices {
    std::map<std::string, int> items;
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> boxes;
    bool strict = false;

    int itemIndex(const std::string& group) const override {
        const auto it = items.find(group);
        return it == items.end() ? 0 : it->second;
    }
    std::string text(const std::string& edit) const override {
        const auto it = texts.find(edit);
        if (it != texts.end()) return it->second;
        if (strict) ADD_FAILURE() << "unexpected edit " << edit;
        return std::string();
    }
    bool checked(const std::string& box) const override {
        const auto it = boxes.find(box);
        if (it != boxes.end()) return it->second;
        if (strict) ADD_FAILURE() << "unexpected box " << box;
        return false;
    }
};

}  // namespace fopa::test
