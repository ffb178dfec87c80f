// The answers of an unattended run: each question answered by its rule, told on the error stream on one
// line, and handed to the failure log.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "engine/Unattended.h"

namespace fopa::test {
namespace {

std::string contentOf(std::FILE* stream) {
    // The stream was just written to, and C wants a repositioning between a write and a read;
    // without it reading would also start at the end of the text.
    std::rewind(stream);
    std::string text;
    char buffer[256];
    // The loop ends when fread gives 0, so a text longer than the buffer is gathered in pieces of
    // up to 256 bytes.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        text.append(buffer, n);
    return text;
}

TEST(UnattendedQuestions, EachQuestionIsAnsweredByItsRuleAndWrittenToTheStreamAndTheLog) {
    const struct {
        const char* name;
        std::function<void(Questions&)> ask;
        const char* line;
    } cases[] = {
        {"message", [](Questions& q) { q.message("Ce répertoire n'existe pas !\r\n=> /x"); },
         "Ce répertoire n'existe pas ! => /x"},
        {"confirm", [](Questions& q) { EXPECT_FALSE(q.confirm("Continuer ?", "Titre")); },
         "Continuer ? => Non"},
        {"failurePrompt", [](Questions& q) { EXPECT_EQ(q.failurePrompt("COPY /a /b"), Answer::No); },
         "Arrêt après l'erreur : COPY /a /b => Non"},
        {"inputBox",
         [](Questions& q) {
             EXPECT_EQ(q.inputBox("DossierAB", "Répertoire AB", "/home/repAB"), std::nullopt);
         },
         "DossierAB : Répertoire AB => Annuler"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        std::vector<std::string> log;
        UnattendedQuestions questions([&](const std::string& line) { log.push_back(line); }, stream);
        c.ask(questions);
        // Compared with a list of one entry, so a message logged in two pieces or twice fails; the
        // "\r\n" of the first case must come out as a single space.
        EXPECT_EQ(log, std::vector<std::string>{c.line});
        // The stream line has a prefix and a newline that the log entry does not carry.
        EXPECT_EQ(contentOf(stream), std::string("Folderpact: ") + c.line + "\n");
        std::fclose(stream);
    }
}

}  // namespace
}  // namespace fopa::test
