// The ports of a session over the catalogue's plain controls, as the console holds them, and a fixture that
// runs such a session over a temporary tree with a home of its own.
#pragma once

#include <gtest/gtest.h>

#include "engine/Catalogue.h"
#include "engine/Session.h"
#include "tests/support/Pumps.h"
#include "tests/support/QuietPorts.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/Scoped.h"
#include "tests/support/ScriptedQuestions.h"
#include "tests/support/TempTree.h"

namespace fopa::test {

// Questions answered from a script, a progress that records, a pump that asks for a stop only once armed;
// the plan, the report, the action pages and the screen show nothing.
struct SessionPorts {
    CatalogueControls controls;
    ScriptedQuestions questions;
    QuietPlan plan;
    RecordingProgress progress;
    QuietReport report;
    NoActionPages pages;
    Screen screen;
    StoppingPump pump;

    Session::Ports ports() { return {controls, questions, plan, progress, report, pages, screen, pump}; }
};

// R1 and R2 name tree/r1 and tree/r2 (neither made yet), the file pass copies F1 into R2, and the profile
// store and the run journals stay in the tree.
class SessionFixture : public testing::Test, protected SessionPorts {
protected:
    void SetUp() override {
        controls.setText("edDossier1", tree.path("r1"));
        controls.setText("edDossier2", tree.path("r2"));
        controls.setItemIndex("rgEA", 2);  // copy F1 into R2
        session.setJournalDirectory(tree.path("journal"));
    }

    TempTree home;
    ScopedEnv homeEnv{"HOME", home.root()};
    TempTree tree;
    Session session{ports(), tree.path("fopa.ini")};
};

}  // namespace fopa::test
