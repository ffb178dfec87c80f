// The long texts of the window: help messages, the introduction, the initial lines of the memos and views.
// Lines of a multi-line text are joined with "\r\n", as the message boxes and the about page receive them.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace fopa::texts {

extern const std::string_view kVersion;

// "Folderpact v" + version + " (aKa FoPa - 04 nov 2005)".
std::string windowCaption();

extern const std::string_view kIntroduction;  // lbModeEmploi
extern const std::string_view kAboutInfos;    // lbAboutInfos
extern const std::string_view kMainHelp;      // btMainAide
extern const std::string_view kFilesHelp;     // btFicAide
extern const std::string_view kWarning;       // lbInfos
extern const std::string_view kPowerUpInfo;   // Label77

// Initial lines of the planned-action views and of the two result memos.
extern const std::array<std::string_view, 8> kPlannedDirLines;   // reRep
extern const std::array<std::string_view, 8> kPlannedFileLines;  // reFic
extern const std::array<std::string_view, 7> kResultLines;       // memoResOK, memoResBAD

}  // namespace fopa::texts
